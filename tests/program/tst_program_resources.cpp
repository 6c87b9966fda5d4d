// The resources of both Windows executables as Explorer reads them: the
// version record (the fixed part, the one Polish string table and each of its
// strings) and the icon's sizes, read with Windows' own calls and the record's
// own layout.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTest>

#include <windows.h>

#include <algorithm>

namespace {

// One node of the version record: a key, its value and the nodes within.
struct VersionNode {
    QString key;
    QByteArray value;
    bool text = false;
    QList<VersionNode> children;
};

int alignedTo32Bits(int offset)
{
    return (offset + 3) & ~3;
}

quint16 wordAt(const QByteArray& data, int offset)
{
    return quint16(uchar(data.at(offset)) | uchar(data.at(offset + 1)) << 8);
}

// Reads the node at offset (each one: its length, its value's length, its
// type, its key, then its value and its children, each on 32 bits) and sets
// end past it; a node that does not fit in data is left out.
VersionNode readNode(const QByteArray& data, int offset, int* end)
{
    VersionNode node;
    *end = data.size();
    if (offset + 6 > data.size())
        return node;
    const int length = wordAt(data, offset);
    const int valueLength = wordAt(data, offset + 2);
    node.text = wordAt(data, offset + 4) == 1;
    const int nodeEnd = qMin(offset + length, int(data.size()));
    *end = alignedTo32Bits(nodeEnd);
    int at = offset + 6;
    while (at + 1 < nodeEnd && wordAt(data, at) != 0) {
        node.key += QChar(wordAt(data, at));
        at += 2;
    }
    at = alignedTo32Bits(at + 2);
    const int valueBytes = node.text ? valueLength * 2 : valueLength;
    node.value = data.mid(at, qMin(valueBytes, nodeEnd - at));
    at = alignedTo32Bits(at + valueBytes);
    while (at < nodeEnd) {
        int next = 0;
        node.children.append(readNode(data, at, &next));
        if (next <= at)
            break;
        at = next;
    }
    return node;
}

QString textOf(const VersionNode& node)
{
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(node.value.constData()),
                                      node.value.size() / 2);
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

const VersionNode* child(const VersionNode& node, const QString& key)
{
    for (const VersionNode& each : node.children) {
        if (each.key == key)
            return &each;
    }
    return nullptr;
}

QByteArray versionRecord(const QString& program)
{
    const std::wstring path = program.toStdWString();
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    QByteArray data(int(size), '\0');
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, data.data()))
        return {};
    return data;
}

// The sizes of the program's first icon, as its icon group lists them.
QList<int> iconSizes(const QString& program)
{
    const std::wstring path = program.toStdWString();
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        return {};
    QList<int> sizes;
    EnumResourceNamesW(
        module, RT_GROUP_ICON,
        [](HMODULE from, LPCWSTR, LPWSTR name, LONG_PTR found) -> BOOL {
            HRSRC resource = FindResourceW(from, name, RT_GROUP_ICON);
            HGLOBAL loaded = resource ? LoadResource(from, resource) : nullptr;
            const auto* group = static_cast<const uchar*>(loaded ? LockResource(loaded) : nullptr);
            if (!group)
                return FALSE;
            const QByteArray bytes(reinterpret_cast<const char*>(group), int(SizeofResource(from, resource)));
            // Six bytes of header, then fourteen an image; a width of 0 is 256.
            const int count = bytes.size() >= 6 ? wordAt(bytes, 4) : 0;
            auto* list = reinterpret_cast<QList<int>*>(found);
            for (int image = 0; image < count && 6 + 14 * (image + 1) <= bytes.size(); ++image) {
                const int width = uchar(bytes.at(6 + 14 * image));
                list->append(width == 0 ? 256 : width);
            }
            return FALSE;
        },
        reinterpret_cast<LONG_PTR>(&sizes));
    FreeLibrary(module);
    return sizes;
}

} // namespace

class TestProgramResources : public QObject {
    Q_OBJECT

private slots:
    void fixedPart_data() { addPrograms(); }
    void fixedPart();
    void polishStringTable_data() { addPrograms(); }
    void polishStringTable();
    void icon_data() { addPrograms(); }
    void icon();

private:
    static void addPrograms();
};

void TestProgramResources::addPrograms()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("norvane.exe") << QStringLiteral(WINDOW_PROGRAM);
    QTest::newRow("norvane.com") << QStringLiteral(CONSOLE_PROGRAM);
}

// The numbers Explorer shows as the file and product version: 1.0.0.1 both.
void TestProgramResources::fixedPart()
{
    QFETCH(QString, program);
    const QByteArray record = versionRecord(program);
    QVERIFY2(!record.isEmpty(), "no version record");
    void* value = nullptr;
    UINT length = 0;
    QVERIFY(VerQueryValueW(record.constData(), L"\\", &value, &length));
    QCOMPARE(length, UINT(sizeof(VS_FIXEDFILEINFO)));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    QCOMPARE(fixed->dwSignature, DWORD(0xFEEF04BD));
    QCOMPARE(fixed->dwFileVersionMS, DWORD(0x00010000));
    QCOMPARE(fixed->dwFileVersionLS, DWORD(0x00000001));
    QCOMPARE(fixed->dwProductVersionMS, DWORD(0x00010000));
    QCOMPARE(fixed->dwProductVersionLS, DWORD(0x00000001));
}

// One string table, Polish (1045) in Unicode, and the translation list naming
// just it; the file version reads 1.0.0.1, the product version 1.0.0.0, and
// every other string of the table is empty.
void TestProgramResources::polishStringTable()
{
    QFETCH(QString, program);
    const QByteArray record = versionRecord(program);
    QVERIFY2(!record.isEmpty(), "no version record");
    int end = 0;
    const VersionNode root = readNode(record, 0, &end);
    QCOMPARE(root.key, QStringLiteral("VS_VERSION_INFO"));

    const VersionNode* stringInfo = child(root, QStringLiteral("StringFileInfo"));
    QVERIFY(stringInfo);
    QCOMPARE(stringInfo->children.size(), 1);
    const VersionNode& table = stringInfo->children.first();
    QCOMPARE(table.key.toUpper(), QStringLiteral("041504B0"));

    const VersionNode* varInfo = child(root, QStringLiteral("VarFileInfo"));
    QVERIFY(varInfo);
    const VersionNode* translation = child(*varInfo, QStringLiteral("Translation"));
    QVERIFY(translation);
    QCOMPARE(translation->value.size(), 4);
    QCOMPARE(wordAt(translation->value, 0), quint16(0x0415));
    QCOMPARE(wordAt(translation->value, 2), quint16(1200));

    QMap<QString, QString> strings;
    for (const VersionNode& each : table.children)
        strings.insert(each.key, textOf(each));
    QCOMPARE(strings.value(QStringLiteral("FileVersion")), QStringLiteral("1.0.0.1"));
    QCOMPARE(strings.value(QStringLiteral("ProductVersion")), QStringLiteral("1.0.0.0"));
    for (auto each = strings.cbegin(); each != strings.cend(); ++each) {
        if (each.key() != QLatin1String("FileVersion") && each.key() != QLatin1String("ProductVersion"))
            QVERIFY2(each.value().isEmpty(), qPrintable(each.key() + QStringLiteral(": ") + each.value()));
    }

    // Windows' own lookup finds the same two texts.
    void* value = nullptr;
    UINT length = 0;
    QVERIFY(VerQueryValueW(record.constData(), L"\\StringFileInfo\\041504B0\\ProductVersion", &value, &length));
    QCOMPARE(QString::fromWCharArray(static_cast<const wchar_t*>(value)), QStringLiteral("1.0.0.0"));
}

// Explorer, the title bar and the taskbar each pick the size they need.
void TestProgramResources::icon()
{
    QFETCH(QString, program);
    QList<int> sizes = iconSizes(program);
    std::sort(sizes.begin(), sizes.end());
    QCOMPARE(sizes, (QList<int>{16, 32, 48, 256}));
}

QTEST_GUILESS_MAIN(TestProgramResources)
#include "tst_program_resources.moc"
