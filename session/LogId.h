#pragma once

namespace norvane {

// The two logs of a session: the status log and the record log.
enum class LogId { Status, Record };

} // namespace norvane
