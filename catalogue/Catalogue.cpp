#include "catalogue/Catalogue.h"

#include "catalogue/StopFileNames.h"
#include "platform/content/ContentFolder.h"
#include "platform/text/StrToInt.h"

QString tourTitle;
qint32 tourSize = 0;
qint32 stopCount = 0;
std::vector<ekskursija> stops;
bool stopsStored = false;
StringList configLines;
qint32 instructionsLine = 0;
qint32 aboutLine = 0;

QString sectionPrefix = QStringLiteral("[01.");
qint32 lineCursor = 0;
qint32 stopNumber = 1;

namespace {

const QString kEndConfig = QStringLiteral("[ENDCONFIG]");
const QString kEnd = QStringLiteral("[END]");
const QString kInstructions = QStringLiteral("[Instructions]");
const QString kAbout = QStringLiteral("[About]");

// Positions in a line count characters: a character beyond the BMP is one
// character though UTF-16 stores it in two units.
bool startsPair(QStringView s, qsizetype i)
{
    return s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate();
}

// The UTF-16 offset after `chars` characters of `s` (its size when shorter).
qsizetype unitsFor(QStringView s, qsizetype chars)
{
    qsizetype i = 0;
    for (; chars > 0 && i < s.size(); --chars)
        i += startsPair(s, i) ? 2 : 1;
    return i;
}

qsizetype charCount(QStringView s)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < s.size(); ++count)
        i += startsPair(s, i) ? 2 : 1;
    return count;
}

// At most `count` characters from character `from` (0-based); to the end when
// `count` is negative.
QString midChars(const QString &s, qsizetype from, qsizetype count = -1)
{
    const qsizetype start = unitsFor(s, from);
    const QStringView rest = QStringView(s).mid(start);
    return (count < 0 ? rest : rest.left(unitsFor(rest, count))).toString();
}

QString withoutLastChar(const QString &s)
{
    const qsizetype size = s.size();
    if (size >= 2 && s.at(size - 1).isLowSurrogate() && s.at(size - 2).isHighSurrogate())
        return s.left(size - 2);
    return s.left(size - 1);
}

// The value of the first line whose text before its first "=" is `key`,
// letter case ignored; empty when no line carries the key.
QString keyValue(const QString &key)
{
    for (const QString &line : configLines.lines()) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals >= 0 && QStringView(line).left(equals).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1);
    }
    return QString();
}

void splitSlideLine(const QString &line, ekskursija &record)
{
    const qsizetype space = line.indexOf(u' ');
    const QString rest = space < 0 ? line : line.mid(space + 1);
    const qsizetype restSpace = rest.indexOf(u' ');
    record.slideFiles.append(space < 0 ? QString() : line.left(space));
    record.slideTimes.append(midChars(rest, 0, 5));
    record.slideCaptions.append(withoutLastChar(restSpace < 0 ? rest : rest.mid(restSpace + 1)));
}

void readSection(ekskursija &record)
{
    const qint32 h = lineCursor;
    const QString &header = configLines.at(h);

    // The name starts right after the prefix and, for a header that begins
    // with its prefix, leaves out the line's last two characters.
    const qsizetype prefixAt = charCount(QStringView(header).left(header.indexOf(sectionPrefix)));
    const qsizetype prefixLength = charCount(sectionPrefix);
    const qsizetype nameLength = charCount(header) - prefixLength - 2;
    record.name = nameLength > 0 ? midChars(header, prefixAt + prefixLength, nameLength) : QString();

    record.x = StrToInt(midChars(configLines.at(qint64(h) + 1), 2));
    record.y = StrToInt(midChars(configLines.at(qint64(h) + 2), 2));
    record.slideFiles.clear();
    record.slideTimes.clear();
    record.slideCaptions.clear();

    // Lines h + 3 to h + 5 are free, even when one of them reads "[END]".
    lineCursor = h + 6;
    while (configLines.at(lineCursor) != kEnd) {
        splitSlideLine(configLines.at(lineCursor), record);
        ++lineCursor;
    }
    record.sectionRead = true;

    ++stopNumber;
    sectionPrefix = SectionPrefixFor(stopNumber);
    // lineCursor stays on "[END]": the main scan steps past it as an ordinary line.
}

} // namespace

void LoadCatalogue(std::vector<ekskursija> &location)
{
    stopsStored = false;
    configLines = StringList();
    configLines = StringList::fromFileBytes(ContentFolder::readAll(CatalogueFileName()));

    tourTitle = keyValue(QStringLiteral("Name"));
    tourSize = StrToInt(keyValue(QStringLiteral("Size")));
    const qint32 number = StrToInt(keyValue(QStringLiteral("Number")));
    if (number < 0)
        throw Error(QStringLiteral("The catalogue's number of stops, %1, is negative").arg(number));
    // Every section takes lines, so a count beyond the line count is a typing
    // error, and it must not make us allocate without bound.
    if (number > configLines.count())
        throw Error(QStringLiteral("The catalogue's number of stops, %1, is more than its %2 lines can hold")
                        .arg(number)
                        .arg(configLines.count()));
    stopCount = number;

    std::vector<ekskursija> records(static_cast<size_t>(stopCount));
    while (configLines.at(lineCursor) != kEndConfig) {
        const QString &line = configLines.at(lineCursor);
        if (stopNumber <= stopCount && line.contains(sectionPrefix)) {
            readSection(records[size_t(stopNumber - 1)]);
            continue;
        }
        if (line == kInstructions)
            instructionsLine = lineCursor;
        else if (line == kAbout)
            aboutLine = lineCursor;
        ++lineCursor;
    }

    location = std::move(records);
    stopsStored = true;
}

qint32 UsableStopCount()
{
    return stopsStored && stops.size() == size_t(stopCount) ? stopCount : 0;
}

void ResetCatalogue()
{
    tourTitle = QString();
    tourSize = 0;
    stopCount = 0;
    stops.clear();
    stopsStored = false;
    configLines = StringList();
    instructionsLine = 0;
    aboutLine = 0;
    sectionPrefix = SectionPrefixFor(1);
    lineCursor = 0;
    stopNumber = 1;
}

QString SectionPrefixFor(qint32 number)
{
    return (number <= 9 ? QStringLiteral("[0") : QStringLiteral("[")) + QString::number(number)
        + QLatin1Char('.');
}

QString CatalogueFileName()
{
    return QStringLiteral("config.txt");
}

Error NoSectionError(qint32 index)
{
    return Error(QStringLiteral("The catalogue has no section [%1. for stop %2")
                     .arg(StopNumberText(index))
                     .arg(qint64(index) + 1),
                 CatalogueFileName());
}
