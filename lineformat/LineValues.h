#pragma once

#include <QString>

#include <array>

namespace norvane {

// The line values the program knows, in the order the settings dialog lists
// them: the dialog offers these, the serial binding applies these and the
// command line takes and names these. Any other value in the settings file
// stays in memory and is saved back, but never reaches the port.
inline constexpr int LowestPortNumber = 1;
inline constexpr int HighestPortNumber = 9;
// COM1 to COM9 by their numbers.
inline constexpr std::array<int, HighestPortNumber - LowestPortNumber + 1> PortNumbers = [] {
    std::array<int, HighestPortNumber - LowestPortNumber + 1> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = LowestPortNumber + static_cast<int>(i);
    return numbers;
}();
inline constexpr std::array<int, 6> BaudRates{1200, 2400, 4800, 9600, 19200, 38400};
inline constexpr std::array<int, 2> DataBitValues{7, 8};
inline constexpr std::array<const char*, 3> ParityLetters{"E", "O", "N"};
inline constexpr std::array<int, 2> StopBitValues{1, 2};

inline constexpr bool isKnownPortNumber(int number)
{
    return number >= LowestPortNumber && number <= HighestPortNumber;
}

// "COM1" for 1.
inline QString comPortName(int number)
{
    return QStringLiteral("COM%1").arg(number);
}

// The number of a known port's name ("COM1" to "COM9", in either case), 0
// for any other text.
inline int comPortNumber(const QString& name)
{
    if (!name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        return 0;
    for (int number : PortNumbers) {
        if (name.compare(comPortName(number), Qt::CaseInsensitive) == 0)
            return number;
    }
    return 0;
}

// The position of value among values, -1 when they do not hold it.
template <typename Values, typename Value>
int positionOf(const Values& values, const Value& value)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (value == values[i])
            return static_cast<int>(i);
    }
    return -1;
}

template <typename Values, typename Value>
bool offers(const Values& values, const Value& value)
{
    return positionOf(values, value) >= 0;
}

} // namespace norvane
