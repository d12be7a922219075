// A tour folder for one test: a fresh temporary folder that is the current
// folder while the object lives (the previous one is restored afterwards), and
// the catalogues the catalogue tests share.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class TourFolder
{
public:
    TourFolder() { QDir::setCurrent(m_dir.path()); }
    ~TourFolder() { QDir::setCurrent(m_previous); }
    TourFolder(const TourFolder &) = delete;
    TourFolder &operator=(const TourFolder &) = delete;

    QString path() const { return m_dir.path(); }

    // Writes `bytes` to `relative` ("/" separated), making its folders.
    void write(const QString &relative, const QByteArray &bytes) const
    {
        const QString file = m_dir.filePath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path())) << file.toStdString();
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
        ASSERT_EQ(out.write(bytes), bytes.size());
    }

    void mkdir(const QString &relative) const { ASSERT_TRUE(QDir(m_dir.path()).mkpath(relative)); }

    // config.txt from UTF-8 lines, each ended by CR LF.
    void writeCatalogue(const QStringList &lines) const
    {
        write(QStringLiteral("config.txt"), crlf(lines).toUtf8());
    }

    static QString crlf(const QStringList &lines)
    {
        QString text;
        for (const QString &line : lines)
            text += line + QStringLiteral("\r\n");
        return text;
    }

private:
    QString m_previous = QDir::currentPath();
    QTemporaryDir m_dir;
};

// The 27-line catalogue of the reader's worked example. Lines 3, 9, 10, 12
// and 18 end with one space; the free lines of each section hold markers and a
// header the reader must not look at.
inline QStringList workedExample()
{
    return {
        QStringLiteral("Name=Old Town"),
        QStringLiteral("Size=0"),
        QStringLiteral("Number=2"),
        QStringLiteral("[01.Town Hall] "),
        QStringLiteral("X=410"),
        QStringLiteral("Y=275"),
        QStringLiteral("free line 6"),
        QStringLiteral("[END]"),
        QStringLiteral("[02.not a header here"),
        QStringLiteral("th01.jpg 00:05 Town Hall from the square "),
        QStringLiteral("th02.jpg 01:20 The clock tower "),
        QStringLiteral("[END]"),
        QStringLiteral("[02.Bridge] "),
        QStringLiteral("X=820"),
        QStringLiteral("Y=130"),
        QStringLiteral(""),
        QStringLiteral("remark"),
        QStringLiteral("[ENDCONFIG]"),
        QStringLiteral("br01.jpg 00:30 View from the river "),
        QStringLiteral("[END]"),
        QStringLiteral("[Instructions]"),
        QStringLiteral("Choose a stop and press the play button."),
        QStringLiteral("[END]"),
        QStringLiteral("[About]"),
        QStringLiteral("A guided walk through the old town."),
        QStringLiteral("[END]"),
        QStringLiteral("[ENDCONFIG]"),
    };
}
