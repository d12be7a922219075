// A private tour folder for fuzz targets whose code reads content by relative
// names. Each input is written into it and read with it as the current folder;
// the fuzzer's own folder is restored afterwards, because libFuzzer reads its
// corpus and writes crash files by relative names.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

class FuzzTourFolder
{
public:
    // The one folder of this fuzzer process, made on first use.
    static FuzzTourFolder &instance()
    {
        static FuzzTourFolder *folder = new FuzzTourFolder;
        return *folder;
    }

    // Writes `data` as the file `name` of the folder and makes the folder the
    // current one; any failure here is the machine's, not the input's.
    void enter(const QString &name, const uint8_t *data, size_t size)
    {
        QFile file(m_tour.filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
        file.close();
        if (!QDir::setCurrent(m_tour.path()))
            std::abort();
    }

    void leave() { QDir::setCurrent(m_fuzzer); }

private:
    FuzzTourFolder()
    {
        if (!m_tour.isValid())
            std::abort();
    }

    QString m_fuzzer = QDir::currentPath();
    QTemporaryDir m_tour;
};
