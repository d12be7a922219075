/*
 * Explains in terms of config.txt's lines what its author has to mend, using the globals
 * LoadCatalogue left behind, the file's raw bytes and the reader's error text. check() finds the
 * section headers again with headerLines(), since the records do not keep their positions, and
 * then judges the encoding. After a failed reading it lets explainReadError() name the cause and
 * stops; after a good one it goes through the Name key, the sections and the two text blocks. The
 * globals must still be those of the reading whose bytes and error are passed in. The helpers
 * repeat the reader's matching rules, so a change to those rules has to be made in both places.
 */
#include "checker/CatalogueChecks.h"

#include "catalogue/Catalogue.h"
#include "checker/ContentSniff.h"
#include "platform/content/ContentFolder.h"
#include "platform/errors/Error.h"
#include "platform/text/StrToInt.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// These repeat constants that are private to Catalogue.cpp. The reader compares whole lines
// exactly, so a marker changed on one side alone would make the findings describe a different
// reading from the one that took place.
const QString kEnd = QStringLiteral("[END]");
const QString kEndConfig = QStringLiteral("[ENDCONFIG]");
const QString kInstructions = QStringLiteral("[Instructions]");
const QString kAbout = QStringLiteral("[About]");

// Gives the plain list, whose at() needs an index already known to be in range; that is why the
// loops below test against size() first. The player's own accessor, configLines.at(), is used
// where running past the end should raise an Error.
const QStringList &lines()
{
    return configLines.lines();
}

// Builds one finding. `line` is a 0-based index, so 11 is stored as 12, and a negative one becomes
// -1 for a finding without a line. `stop` counts from 1, with 0 for a finding that belongs to no
// listed stop.
Finding make(Severity severity, const QString &code, qint32 line, const QString &message, qint32 stop = 0)
{
    Finding f;
    f.severity = severity;
    f.code = code;
    f.stop = stop;
    f.file = QStringLiteral("config.txt");
    f.line = line >= 0 ? line + 1 : -1; // shown as an editor numbers lines
    f.message = message;
    return f;
}

QString quoted(const QString &text)
{
    return QStringLiteral("\u201c") + text + QStringLiteral("\u201d");
}

// "line 12" for the line at index 11: the report counts lines from 1, as editors do.
QString lineName(qint32 line)
{
    return QStringLiteral("line %1").arg(line + 1);
}

// The first line carrying `key` as the player looks it up, -1 when none.
qint32 keyLine(const QString &key)
{
    // Follows the same rule as the reader's keyValue(): letter case is ignored, the first "=" ends
    // the key and the first matching line wins. "name=A=B" carries Name, while "Name =A" does not,
    // because the space belongs to the text before the "=".
    for (qint32 i = 0; i < lines().size(); ++i) {
        const QString &line = lines().at(i);
        const qsizetype equals = line.indexOf(u'=');
        if (equals >= 0 && QStringView(line).left(equals).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// A line that was surely meant to carry `key` but does not, the way the
// player reads it (spaces around the key, a byte-order mark in front).
qint32 hiddenKeyLine(const QString &key)
{
    // Also accepts a line that keyLine() would find, so its result means "hidden" only after
    // keyLine() has returned -1 for the same key. "Number =12" is a typical hit.
    for (qint32 i = 0; i < lines().size(); ++i) {
        const QString &line = lines().at(i);
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        QString left = line.left(equals);
        // The mark does not count as white space, so trimmed() would leave it in place; taking it
        // out first also lets spaces behind it be trimmed.
        left.remove(QChar(0xFEFF));
        if (left.trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool isBlockMarker(const QString &line)
{
    // Matches a header of whatever number, with or without the leading zero, such as "[05." or
    // "[5.", but only at the start of the line. [END] is not among the markers, since it closes a
    // block and does not open one.
    static const QRegularExpression header(QStringLiteral("^\\[\\d+\\."));
    return line == kInstructions || line == kAbout || line == kEndConfig || header.match(line).hasMatch();
}

// True for "[end]" or "[END] ", which look like the marker but do not stop the reader; false for
// the exact "[END]" itself.
bool isInexactEnd(const QString &line)
{
    return line != kEnd && line.trimmed().compare(kEnd, Qt::CaseInsensitive) == 0;
}

// What the instructions or about window shows, and whether that is what the
// author wrote: the run of lines after the recorded header up to the first
// exact "[END]".
void checkTextBlock(const QString &marker, qint32 recorded, const QString &codePrefix, const QString &window,
                    QList<Finding> &out)
{
    // The reader overwrites the position at each matching line it passes outside the sections and
    // before [ENDCONFIG], so `recorded` is the last such line. It stays 0 when there was none, and
    // the text comparison detects that.
    const bool found = recorded >= 0 && recorded < lines().size() && lines().at(recorded) == marker;
    qint32 end = recorded + 1;
    qint32 otherBlock = -1;
    qint32 inexact = -1;
    // Only an exact [END] stops the walk, as it stops the window's text. A foreign marker,
    // [ENDCONFIG] included, or an inexact end is noted at its first occurrence and walked over.
    while (end < lines().size() && lines().at(end) != kEnd) {
        if (otherBlock < 0 && isBlockMarker(lines().at(end)))
            otherBlock = end;
        if (inexact < 0 && isInexactEnd(lines().at(end)))
            inexact = end;
        ++end;
    }
    const bool runsOff = end >= lines().size();
    const QString shown = runsOff
        ? QStringLiteral("lines %1 to the end of the file").arg(recorded + 2)
        : (end == recorded + 1 ? QStringLiteral("nothing")
                               : QStringLiteral("lines %1 to %2").arg(recorded + 2).arg(end));
    const QString inexactHint = inexact >= 0 ? QStringLiteral(" (%1 reads %2, which is not the exact marker)")
                                                   .arg(lineName(inexact), quoted(lines().at(inexact)))
                                             : QString();

    if (!found) {
        out.append(make(
            runsOff ? Severity::Error : Severity::Warning, codePrefix + QStringLiteral("-missing"), -1,
            QStringLiteral(
                "There is no line %1 before [ENDCONFIG], so the %2 window shows the catalogue's %3 "
                "instead%4; add a line %1, the text, and a line [END] before [ENDCONFIG].")
                .arg(marker, window, shown, runsOff ? QStringLiteral(" and then an error box") : QString())));
        return;
    }
    if (runsOff) {
        out.append(
            make(Severity::Error, codePrefix + QStringLiteral("-no-end"), recorded,
                 QStringLiteral(
                     "The %1 block has no exact line [END] after it%2, so the %3 window shows %4 and "
                     "then an error box (\u201cList index out of bounds (%5)\u201d); end the block with a "
                     "line that reads exactly [END].")
                     .arg(marker, inexactHint, window, shown)
                     .arg(lines().size())));
        return;
    }
    // Here the header is real and an exact [END] exists, but another block opens in between, so
    // that [END] probably belongs to the other block. The code is the same as in the case above;
    // the severity tells them apart.
    if (otherBlock >= 0) {
        // The texts go in through a single arg() call, so a "%1" inside a line quoted from the
        // file is not taken for a place to fill in.
        out.append(make(
            Severity::Warning, codePrefix + QStringLiteral("-no-end"), recorded,
            QStringLiteral("The %1 block has no exact line [END] before %2 on %3%4, so the %5 window also "
                           "shows that block (it shows %6); end the block with a line that reads exactly "
                           "[END].")
                .arg(marker, quoted(lines().at(otherBlock)), lineName(otherBlock), inexactHint, window,
                     shown)));
    }
}

// Finds the cause from the wording of the reader's message and adds exactly one finding, as each
// branch that explains something returns. A changed message in the reader, StrToInt or the file
// layer would no longer match here and would end up in the general finding at the bottom.
void explainReadError(const QString &readError, const QList<qint32> &headers, QList<Finding> &out)
{
    if (readError.startsWith(QStringLiteral("Cannot open file"))) {
        // There, but closed to this user: its rights are the mistake, not its place.
        QString path;
        try {
            path = ContentFolder::resolve(QStringLiteral("config.txt"));
        } catch (const Error &) { }
        QFile file(path);
        // Tries to open the file once more, for the system's own reason in errorString(). If the
        // path could not be resolved, or the file opens this time, the general advice below is
        // given instead.
        if (!path.isEmpty() && !file.open(QIODevice::ReadOnly)) {
            out.append(
                make(Severity::Error, QStringLiteral("catalogue-missing"), -1,
                     QStringLiteral("config.txt cannot be read (%1), so the player shows \u201c%2\u201d "
                                    "and the kiosk then shows an empty stop list. Give the player's "
                                    "user read access to it.")
                         .arg(file.errorString(), readError)));
            return;
        }
        out.append(
            make(Severity::Error, QStringLiteral("catalogue-missing"), -1,
                 QStringLiteral(
                     "The player cannot open config.txt and shows \u201c%1\u201d; the kiosk then shows an "
                     "empty stop list. Put config.txt in the tour folder (or start the player from "
                     "the tour folder).")
                     .arg(readError)));
        return;
    }
    if (readError.startsWith(QStringLiteral("List index out of bounds"))) {
        // Reading ran off the end: inside the last section read, or looking for [ENDCONFIG].
        const qint32 open = stopNumber <= headers.size() ? headers.value(stopNumber - 1, -1) : -1;
        // readSection raises stopNumber only after it has met [END], so after a failure it still
        // names the unfinished section. With Number=3 and a break in the second section it is 2
        // and headers[1] holds that header. Once three are read it is 4, beyond the list, so the
        // search for [ENDCONFIG] ran off the end; the same holds if the awaited header was not
        // found (-1).
        if (open >= 0) {
            out.append(
                make(Severity::Error, QStringLiteral("section-no-end"), open,
                     QStringLiteral(
                         "The section of stop %1 has no exact line [END] from its seventh line on, so the "
                         "player reads past the end of the file and shows \u201c%2\u201d with an empty "
                         "stop list; end the section with a line that reads exactly [END].")
                         .arg(stopNumber)
                         .arg(readError),
                     stopNumber));
        } else {
            out.append(
                make(Severity::Error, QStringLiteral("endconfig-missing"), -1,
                     QStringLiteral(
                         "The catalogue has no line that reads exactly [ENDCONFIG], so the player reads "
                         "past the end of the file and shows \u201c%1\u201d with an empty stop list; add "
                         "the line [ENDCONFIG] at the end.")
                         .arg(readError)));
        }
        return;
    }
    if (readError.contains(QStringLiteral("is not a valid integer value"))) {
        // Size and Number are converted first, then each section's X and Y.
        for (const QString &key : { QStringLiteral("Size"), QStringLiteral("Number") }) {
            // The keys are tried in the order LoadCatalogue converts them, so the first one at
            // fault is the one that stopped it. An absent key gives the reader an empty value, so
            // absence is looked at before the value.
            const qint32 at = keyLine(key);
            if (at < 0) {
                const qint32 hidden = hiddenKeyLine(key);
                const QString hint = hidden >= 0
                    ? QStringLiteral(
                          " (%1 reads %2, which the player does not take for the key: nothing may stand "
                          "between the line's start, the key and its \u201c=\u201d)")
                          .arg(lineName(hidden), quoted(lines().at(hidden)))
                    : QString();
                out.append(
                    make(Severity::Error, QStringLiteral("key-missing"), hidden,
                         QStringLiteral(
                             "The key %1 is not found%2, so the player shows \u201c%3\u201d and the stop "
                             "list stays empty; write a line %1=<number>.")
                             .arg(key, hint, readError)));
                return;
            }
            // Repeats the reader's conversion on the same text, all that follows the first "=". If
            // Size and Number both convert, the failure must come from a section's coordinates.
            bool converts = true;
            try {
                StrToInt(lines().at(at).mid(lines().at(at).indexOf(u'=') + 1));
            } catch (const Error &) {
                converts = false;
            }
            if (!converts) {
                out.append(
                    make(Severity::Error, QStringLiteral("key-invalid"), at,
                         QStringLiteral(
                             "The value of %1 is not a whole number as the player reads it (no space or "
                             "other character may follow the digits), so it shows \u201c%2\u201d and the "
                             "stop list stays empty; write the number alone.")
                             .arg(key, readError)));
                return;
            }
        }
        // The coordinates are converted before stopNumber is raised, so it still names the stop
        // whose section failed.
        const qint32 header = headers.value(stopNumber - 1, -1);
        if (header >= 0) {
            const bool xFails = [&] {
                try {
                    StrToInt(configLines.at(qint64(header) + 1).mid(2));
                    return false;
                } catch (const Error &) {
                    return true;
                }
            }();
            out.append(make(
                Severity::Error, QStringLiteral("hotspot-invalid"), header + (xFails ? 1 : 2),
                QStringLiteral("The %1 line of stop %2 does not hold a whole number from its third character "
                               "on, so the player shows \u201c%3\u201d and the stop list stays empty; write "
                               "it as %4=<number> with nothing after the digits.")
                    .arg(xFails ? QStringLiteral("X") : QStringLiteral("Y"))
                    .arg(stopNumber)
                    .arg(readError, xFails ? QStringLiteral("X") : QStringLiteral("Y")),
                stopNumber));
            return;
        }
    }
    // Matches both refusals in LoadCatalogue, a negative Number and one above the line count. In
    // both cases Number was found and converted, so keyLine() has a line to point at.
    if (readError.contains(QStringLiteral("number of stops"))) {
        out.append(
            make(Severity::Error, QStringLiteral("key-invalid"), keyLine(QStringLiteral("Number")),
                 QStringLiteral(
                     "The player refuses the catalogue with \u201c%1\u201d and the stop list stays empty; "
                     "set Number to the number of stop sections.")
                     .arg(readError)));
        return;
    }
    // Keeps the reader's own words, so a failure that none of the branches recognised still gives
    // a finding.
    out.append(make(
        Severity::Error, QStringLiteral("catalogue-error"), -1,
        QStringLiteral("The player cannot read the catalogue and shows \u201c%1\u201d with an empty stop "
                       "list.")
            .arg(readError)));
}

void checkEncoding(const QByteArray &bytes, bool readFailed, QList<Finding> &out)
{
    using ContentSniff::TextEncoding;
    const TextEncoding encoding = ContentSniff::textEncoding(bytes);
    // The encoding is judged from the bytes, but its effect from the lines the reader made of
    // them. value(0) gives an empty text when there are no lines at all.
    const QString first = lines().value(0);
    if (encoding == TextEncoding::Utf8Bom) {
        // Ask what the player made of the mark: kept in the first line, or not.
        const bool kept = first.startsWith(QChar(0xFEFF));
        const qsizetype equals = first.indexOf(u'=');
        const QString key = equals >= 0 ? first.left(equals).remove(QChar(0xFEFF)) : QString();
        // Only the three keys the reader looks up count here. A kept mark in front of Size or
        // Number leaves an empty value that does not convert, so the reading fails; in front of
        // Name it only empties the title.
        const bool hidesKey = kept
            && (key.compare(u"Name", Qt::CaseInsensitive) == 0
                || key.compare(u"Size", Qt::CaseInsensitive) == 0
                || key.compare(u"Number", Qt::CaseInsensitive) == 0);
        if (hidesKey) {
            const bool title = key.compare(u"Name", Qt::CaseInsensitive) == 0;
            // A hidden Name in a catalogue that was read is a warning; the other combinations are
            // errors. check() uses that severity to decide whether a failed conversion still needs
            // explaining.
            out.append(
                make(title && !readFailed ? Severity::Warning : Severity::Error,
                     QStringLiteral("catalogue-bom"), 0,
                     QStringLiteral(
                         "config.txt is UTF-8 with a byte-order mark, which the player keeps as part of "
                         "line 1, so it does not find the key %1 there%2; save the file as UTF-8 "
                         "without a byte-order mark, or as Windows-1251.")
                         .arg(key,
                              title ? QStringLiteral(" and the tour's title is silently empty")
                                    : QStringLiteral(" and refuses the catalogue"))));
        } else {
            out.append(make(
                Severity::Note, QStringLiteral("catalogue-bom"), 0,
                kept ? QStringLiteral("config.txt is UTF-8 with a byte-order mark; the player keeps the mark "
                                      "in line 1, which holds no key, so nothing shows it; other programs "
                                      "may stumble on it, so saving without the mark is safer.")
                     : QStringLiteral("config.txt is UTF-8 with a byte-order mark; the player reads it "
                                      "correctly, older players do not, so saving without the mark is "
                                      "safer.")));
        }
        return;
    }
    if (encoding == TextEncoding::Utf16LeBom || encoding == TextEncoding::Utf16BeBom
        || encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be) {
        // Two signs of a wrong decoding are tested, because UTF-16 read byte by byte puts a NUL
        // beside each Latin letter. If the NULs were kept, the second test finds them; if the
        // reading stopped at the first one, there is no "=" left for the first test to find.
        const bool understood
            = lines().join(QString()).contains(u'=') && !lines().join(QString()).contains(QChar(0));
        out.append(make(
            readFailed || !understood ? Severity::Error : Severity::Note,
            QStringLiteral("catalogue-encoding"), 0,
            readFailed || !understood
                ? QStringLiteral("config.txt is saved as %1, which the player does not read as text, so it "
                                 "finds none of its keys; save it as Windows-1251 or UTF-8.")
                      .arg(ContentSniff::textEncodingName(encoding))
                : QStringLiteral("config.txt is saved as %1; the player reads it, older players do not, so "
                                 "Windows-1251 or UTF-8 is safer.")
                      .arg(ContentSniff::textEncodingName(encoding))));
        return;
    }
    // UTF-16 files have returned before this point; NUL bytes are normal in them, and this search
    // would report them wrongly.
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) {
        const qint32 line = qint32(bytes.left(nul).count('\n'));
        out.append(make(
            Severity::Warning, QStringLiteral("catalogue-bytes"), line,
            QStringLiteral("config.txt holds a NUL byte on %1, where the player's reading of the file ends; "
                           "everything after it is lost. Remove the byte.")
                .arg(lineName(line))));
    }
    if (encoding == TextEncoding::Windows1251) {
        // Valid UTF-8 runs in a file that is not UTF-8 as a whole: an editor mixed encodings.
        for (qint32 i = 0; i < lines().size(); ++i) {
            const QString &line = lines().at(i);
            if (line.contains(QChar(0xFFFD))) {
                out.append(make(
                    Severity::Warning, QStringLiteral("catalogue-bytes"), i,
                    QStringLiteral("%1 holds a byte that Windows-1251 leaves undefined (0x98), which the "
                                   "player shows as \u201c\uFFFD\u201d; retype that character.")
                        .arg(lineName(i).left(1).toUpper() + lineName(i).mid(1))));
                break;
            }
        }
        // Cyrillic in UTF-8 is D0 or D1 and a byte 80-BF; Windows-1251 text
        // rarely has "Р" or "С" before one of those punctuation-like letters.
        int mixed = 0;
        qint32 mixedLine = -1;
        qint32 line = 0;
        // Counts pairs over the whole file and remembers the line of the first. The bound leaves
        // out the last byte, which has no follower and so cannot begin a pair.
        for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
            const quint8 c = quint8(bytes.at(i));
            if (c == '\n')
                ++line;
            const quint8 next = quint8(bytes.at(i + 1));
            if ((c == 0xD0 || c == 0xD1) && next >= 0x80 && next <= 0xBF) {
                if (mixedLine < 0)
                    mixedLine = line;
                ++mixed;
                // The follower lies between 80 and BF, so it is neither a newline nor the start of
                // another pair, and stepping over it loses nothing.
                ++i;
            }
        }
        // One or two pairs can occur by chance in plain Windows-1251 text. A Cyrillic word of two
        // letters in UTF-8 makes two pairs and is let through; one of three letters reaches the
        // limit.
        if (mixed >= 3) {
            out.append(
                make(Severity::Warning, QStringLiteral("catalogue-bytes"), mixedLine,
                     QStringLiteral(
                         "config.txt mixes UTF-8 and Windows-1251 text; the player reads the whole file "
                         "as Windows-1251, so the UTF-8 parts (from %1 on) show as garbage. Save the "
                         "whole file in one encoding.")
                         .arg(lineName(mixedLine))));
        }
    }
}

void checkSections(const QList<qint32> &headers, QList<Finding> &out)
{
    // The header searches below end at the first exact [ENDCONFIG], or at the end of the file when
    // there is none.
    qint32 endConfig = qint32(lines().indexOf(kEndConfig));
    if (endConfig < 0)
        endConfig = qint32(lines().size());

    for (qint32 i = 0; i < stopCount && i < qint32(stops.size()); ++i) {
        const ekskursija &stop = stops[size_t(i)];
        const qint32 number = i + 1;
        if (!stop.sectionRead) {
            // A header written without the leading zero, or placed before the one read before it.
            const QString bare = QStringLiteral("[%1.").arg(number);
            // Looks for the first line holding either spelling, for stop 5 "[5." or "[05."; from
            // 10 on the two are the same. It stays -1 when neither occurs, and the finding then
            // has no line.
            qint32 near = -1;
            for (qint32 l = 0; l < endConfig; ++l) {
                if (lines().at(l).contains(bare) || lines().at(l).contains(SectionPrefixFor(number))) {
                    near = l;
                    break;
                }
            }
            // One fault earlier in the file often hides every later section: a
            // stop before it whose section was not found, or a section that
            // runs on over this header to the next exact [END].
            qint32 unreadBefore = 0;
            // The reader waits for one prefix at a time, so a missing section 3 leaves 4, 5 and
            // the rest unread too. Only the first gap is worth naming, as a number counted from 1,
            // with 0 for none.
            for (qint32 k = 0; k < i && unreadBefore == 0; ++k) {
                if (!stops[size_t(k)].sectionRead)
                    unreadBefore = k + 1;
            }
            qint32 swallowedBy = 0;
            qint32 swallowedTo = -1;
            // Measures each earlier section as the reader does, from its header to the first exact
            // [END] at or after h + 6. With a header at index 10 and that [END] at index 30, a
            // header at index 18 was taken as a slide line of the earlier stop.
            for (qint32 k = 0; k < i && near >= 0 && swallowedBy == 0; ++k) {
                const qint32 h = headers.value(k, -1);
                if (h < 0 || near <= h)
                    continue;
                qint32 end = h + 6;
                while (end < lines().size() && lines().at(end) != kEnd)
                    ++end;
                if (near < end) {
                    swallowedBy = k + 1;
                    swallowedTo = end;
                }
            }
            QString hint;
            // The order goes from the most specific cause to the least. A swallowed header often
            // has an unread stop before it as well, but ending the section that runs over it is
            // the mend that helps, so that hint comes first.
            if (near >= 0 && swallowedBy > 0) {
                hint = QStringLiteral(" (%1 reads %2, but it lies inside the section of stop %3, which the "
                                      "player reads on to the exact [END] on %4; end stop %3's section with "
                                      "a line [END] first)")
                           .arg(lineName(near), quoted(lines().at(near)))
                           .arg(swallowedBy)
                           .arg(swallowedTo < lines().size() ? lineName(swallowedTo)
                                                             : QStringLiteral("the end of the file"));
            } else if (near >= 0 && unreadBefore > 0) {
                hint = QStringLiteral(" (%1 reads %2, but the player looks for it only after the section of "
                                      "stop %3, which it did not find; mend stop %3 first)")
                           .arg(lineName(near), quoted(lines().at(near)))
                           .arg(unreadBefore);
            } else if (near >= 0) {
                // With no gap before it and no section over it, the header itself is misspelt or
                // stands too early. Stop 1 has no predecessor, so the words about order are left
                // out for it.
                hint
                    = QStringLiteral(" (%1 reads %2: a header must be %3%4)")
                          .arg(lineName(near), quoted(lines().at(near)), SectionPrefixFor(number),
                               number > 1
                                   ? QStringLiteral(", in order after the section of stop %1").arg(number - 1)
                                   : QString());
            }
            out.append(make(
                Severity::Error, QStringLiteral("section-missing"), near,
                QStringLiteral("Stop %1 has no section %2 where the player looks for it%3, so it is listed "
                               "with an empty name and starting it gives an error box; add the section.")
                    .arg(number)
                    .arg(SectionPrefixFor(number), hint),
                number));
            // The remaining checks need a header position and slide lists, which an unread stop
            // does not have.
            continue;
        }
        const qint32 h = headers.value(i, -1);
        // The name's length is the header's length less the prefix and two more characters.
        // "[05.Fort] " has 10 characters, and 10 - 4 - 2 leaves the 4 of "Fort"; "[05.] " has 6,
        // which leaves 0 and so an empty name.
        if (stop.name.isEmpty()) {
            out.append(
                make(Severity::Warning, QStringLiteral("stop-name-empty"), h,
                     QStringLiteral(
                         "Stop %1's header gives it no name (the player drops the header's last two "
                         "characters), so its row reads only \u201c%1.\u201d; write the name followed by "
                         "\u201c] \u201d.")
                         .arg(number),
                     number));
        }
        for (qint32 l = h + 3; h >= 0 && l <= h + 5 && l < lines().size(); ++l) {
            if (lines().at(l) == kEnd) {
                out.append(make(
                    Severity::Warning, QStringLiteral("section-short"), l,
                    QStringLiteral("Stop %1's [END] stands on its section's line %2, but the player reads "
                                   "slides from the seventh line on, so it takes every line up to the next "
                                   "[END] as slides; give each section its three free lines.")
                        .arg(number)
                        .arg(l - h + 1),
                    number));
                break;
            }
        }
        for (qsizetype j = 0; j < stop.slideFiles.size(); ++j) {
            // The reader turns every line from h + 6 up to [END] into one slide and skips none, so
            // slide j comes from line h + 6 + j.
            const qint32 l = h + 6 + qint32(j);
            if (h >= 0 && l < lines().size() && isInexactEnd(lines().at(l))) {
                // The lines it lets in are slides of no sense; the report lists
                // their faults under this one finding only.
                const qint32 after = qint32(stop.slideFiles.size() - j - 1);
                // Of five slides with the inexact marker at j = 2, two follow it, and the exact
                // [END] stands three lines on, at l + after + 1. When it is the last slide nothing
                // else was let in, and the phrase is left out.
                const QString swallowed = after == 0
                    ? QString()
                    : QStringLiteral(" and the %1 line%2 after it, up to the exact [END] on %3,")
                          .arg(after)
                          .arg(after == 1 ? QString() : QStringLiteral("s"))
                          .arg(lineName(l + after + 1));
                out.append(make(
                    Severity::Error, QStringLiteral("end-marker-inexact"), l,
                    QStringLiteral("%1 reads %2, which is not the exact marker [END], so the player reads "
                                   "it%3 as slides of stop %4: each brings an error box while the stop "
                                   "plays%5. Write [END] alone.")
                        .arg(lineName(l).left(1).toUpper() + lineName(l).mid(1), quoted(lines().at(l)),
                             swallowed)
                        .arg(number)
                        .arg(after > 0 ? QStringLiteral(", and any stop sections among them are lost")
                                       : QString()),
                    number));
                // Later inexact markers in this section lie among the lines already counted as let
                // in, so one finding covers them.
                break;
            }
        }
    }

    // Sections beyond Number: the reader stops looking once every stop is read.
    for (qint32 number = stopCount + 1; number <= stopCount + 99; ++number) {
        // The search covers the 99 numbers after stopCount: Number=12 looks for "[13." up to
        // "[111.". Here the prefix must begin the line, and one finding is made per number, with
        // stop 0 because such a stop is not in the list.
        const QString prefix = SectionPrefixFor(number);
        for (qint32 l = 0; l < endConfig; ++l) {
            if (lines().at(l).startsWith(prefix)) {
                out.append(make(
                    Severity::Warning, QStringLiteral("section-surplus"), l,
                    QStringLiteral("The section %1 is never read, because the catalogue says Number=%2; the "
                                   "stop does not appear. Raise Number or remove the section.")
                        .arg(prefix)
                        .arg(stopCount),
                    0));
                break;
            }
        }
    }
}

} // namespace

namespace CatalogueChecks {

// Follows LoadCatalogue's scan but checks the end of the file, so it also works after a reading
// that ran off it. Entry k is the header line of stop k + 1, or -1 when that header was not
// reached. A section without [END] still has its header recorded, and explainReadError() relies on
// that.
QList<qint32> headerLines(qint32 count)
{
    // A negative count gives an empty list, so callers use value() with -1 as the fallback.
    QList<qint32> headers(qMax(0, count), -1);
    QString prefix = SectionPrefixFor(1);
    qint32 number = 1;
    qint32 cursor = 0;
    const qint32 n = qint32(lines().size());
    while (cursor < n && lines().at(cursor) != kEndConfig) {
        if (number <= count && lines().at(cursor).contains(prefix)) {
            headers[number - 1] = cursor;
            // May step past the last line, so the loop after it tests the bound before it reads.
            // It leaves the cursor on [END], which the next round passes as an ordinary line, as
            // the reader does.
            cursor += 6;
            while (cursor < n && lines().at(cursor) != kEnd)
                ++cursor;
            ++number;
            prefix = SectionPrefixFor(number);
            continue;
        }
        ++cursor;
    }
    return headers;
}

QList<Finding> check(const QByteArray &bytes, const QString &readError)
{
    QList<Finding> out;
    const QList<qint32> headers = headerLines(stopCount);
    const bool failed = !readError.isEmpty();
    // When the reading failed and there are no bytes, there is no text whose encoding could be
    // judged.
    if (!bytes.isEmpty() || !failed)
        checkEncoding(bytes, failed, out);
    if (failed) {
        // The byte-order mark or encoding finding may already tell why.
        const bool explained = std::any_of(out.cbegin(), out.cend(),
                                           [](const Finding &f) { return f.severity == Severity::Error; });
        // A hidden key fails as an empty number, so once an encoding error is reported, explaining
        // the same failure again would give two findings for one mistake. Other failures, such as
        // a missing [END], are explained even then.
        if (!explained || !readError.contains(QStringLiteral("is not a valid integer value")))
            explainReadError(readError, headers, out);
        // The records are stored only after the whole catalogue was read, so the checks below
        // would have nothing true to say about a failed one.
        return out;
    }

    // A missing Name does not stop the reading, because the title is not converted to a number; it
    // has to be looked for here.
    if (keyLine(QStringLiteral("Name")) < 0) {
        const qint32 hidden = hiddenKeyLine(QStringLiteral("Name"));
        // If the mark on the first line is what hides the key, checkEncoding() has already told of
        // it for a UTF-8 file, so it is not reported twice.
        const bool byMark = hidden == 0 && lines().value(0).startsWith(QChar(0xFEFF));
        if (!byMark) {
            out.append(make(
                Severity::Warning, QStringLiteral("key-missing"), hidden,
                QStringLiteral("The key Name is not found%1, so the tour's title over both panels is empty; "
                               "write a line Name=<title>.")
                    .arg(hidden >= 0 ? QStringLiteral(" (%1 reads %2, with something between the line's "
                                                      "start, the key and its \u201c=\u201d)")
                                           .arg(lineName(hidden), quoted(lines().at(hidden)))
                                     : QString())));
        }
    }
    checkSections(headers, out);
    // Both calls pass the recorded position as it is, 0 included; checkTextBlock() finds out for
    // itself whether the header is there.
    checkTextBlock(kInstructions, instructionsLine, QStringLiteral("instructions"),
                   QStringLiteral("instructions (\u201c\u041e\u0431 "
                                  "\u0430\u0443\u0434\u0438\u043e\u044d\u043a\u0441\u043a\u0443\u0440\u0441"
                                  "\u0438\u044f\u0445 ...\u201d)"),
                   out);
    checkTextBlock(
        kAbout, aboutLine, QStringLiteral("about"),
        QStringLiteral(
            "about (\u201c\u041e \u043f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u0435 ...\u201d)"),
        out);
    return out;
}

} // namespace CatalogueChecks
