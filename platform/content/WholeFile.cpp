/*
 * Makes the folder, then creates, writes, flushes, closes and renames a temporary file, strictly
 * in that order, and stops at the first step that fails. Once the temporary file exists, each
 * failing step removes it before returning its reason, and `path` itself is touched by the rename
 * alone.
 */
#include "platform/content/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

QString WriteFileWhole(const QString &path, const QByteArray &data)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        return QStringLiteral("cannot make the folder %1: %2").arg(folder, reason);
    }
    const QByteArray target = QFile::encodeName(path);
    // Beside the target, so the rename stays within one folder; the process number keeps two
    // processes from sharing a temporary file.
    const QByteArray temporary = target + ".new-" + QByteArray::number(qint64(::getpid()));
    const auto failed = [&](const char *step) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        return QStringLiteral("%1 %2: %3").arg(QLatin1String(step), QFile::decodeName(temporary), reason);
    };
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return failed("cannot create");
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets no `errno`, so one is supplied for the message.
            if (n == 0)
                errno = ENOSPC;
            // Worded before the clean-up, whose own calls may change `errno`.
            const QString why = failed("cannot write");
            ::close(fd);
            ::unlink(temporary.constData());
            return why;
        }
        // A write may take only part: after 4096 of 10000 bytes the next one starts at 4096.
        done += n;
    }
    // A file system that cannot sync (EINVAL) still had its data written.
    if (::fsync(fd) != 0 && errno != EINVAL) {
        const QString why = failed("cannot flush");
        ::close(fd);
        ::unlink(temporary.constData());
        return why;
    }
    if (::close(fd) != 0) {
        const QString why = failed("cannot close");
        ::unlink(temporary.constData());
        return why;
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const QString why = failed("cannot rename");
        ::unlink(temporary.constData());
        return why;
    }
    return QString();
}
