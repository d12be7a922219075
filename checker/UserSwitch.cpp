/*
 * Runs a program as another system user by forking, giving up root's rights in the child and then
 * executing the program. The account comes from find with its full group list, and run prepares
 * the argument and environment arrays before it forks. Four pipes join the two processes: standard
 * output, standard error, the page, and a status pipe that carries a failed step. The parent reads
 * the status pipe first, then drains the other three together, and reaps the child last.
 */
#include "checker/UserSwitch.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// The steps of the child before the program runs, for the parent's message.
enum class Step : int { Descriptors, Folder, Groups, Gid, Uid, Verify, Start };

// Crosses the status pipe as raw bytes, which works because both ends are the same forked program
// and it holds no pointers.
struct Failure
{
    Step step;
    int error;
};

QString stepName(Step step, const QString &program)
{
    switch (step) {
    case Step::Descriptors:
        return QStringLiteral("setting up its output");
    case Step::Folder:
        return QStringLiteral("changing to the root folder");
    case Step::Groups:
        return QStringLiteral("taking the user's groups (setgroups)");
    case Step::Gid:
        return QStringLiteral("taking the user's group (setgid)");
    case Step::Uid:
        return QStringLiteral("taking the user's id (setuid)");
    case Step::Verify:
        return QStringLiteral("verifying that root's rights are gone");
    case Step::Start:
        return QStringLiteral("starting %1").arg(program);
    }
    return QString();
}

// Closes a descriptor once, however many times it is asked.
void closeOnce(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool makePipe(int fds[2])
{
    return ::pipe2(fds, O_CLOEXEC) == 0;
}

// Puts `from` on `to` for the program the child starts (the descriptor it is
// put on is kept across exec, `from` is not).
bool placeOn(int from, int to)
{
    // dup2 onto the same number does nothing and leaves close-on-exec set, so in that case the
    // flag is cleared by hand.
    if (from == to)
        return ::fcntl(to, F_SETFD, 0) == 0;
    return ::dup2(from, to) == to;
}

// Tells the parent which step failed, and why, and ends the child.
[[noreturn]] void failed(int status, Step step)
{
    // errno is taken before write can change it.
    const Failure failure { step, errno };
    [[maybe_unused]] const ssize_t written = ::write(status, &failure, sizeof failure);
    ::_exit(127);
}

// What the child process does between fork and exec; only async-signal-safe
// calls, as the parent may have other threads whose locks the child inherits.
[[noreturn]] void child(int out, int err, int page, int status, const UserSwitch::Account &account,
                        char *const *argv, char *const *envp)
{
    auto fail = [status](Step step) {
        failed(status, step);
    };
    if (!placeOn(out, STDOUT_FILENO) || !placeOn(err, STDERR_FILENO)
        || !placeOn(page, UserSwitch::kPageDescriptor))
        fail(Step::Descriptors);
    // Whatever else this process has open stays here (the status pipe closes
    // on exec already).
    if (::close_range(UserSwitch::kPageDescriptor + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = UserSwitch::kPageDescriptor + 1, last = int(::sysconf(_SC_OPEN_MAX)); fd < last; ++fd)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    if (::chdir("/") != 0)
        fail(Step::Folder);
    // The groups first, while this process still may set them; the user's
    // id last, after which it may set nothing.
    const std::vector<gid_t> &groups = account.groups;
    if (::setgroups(groups.size(), groups.data()) != 0)
        fail(Step::Groups);
    if (::setgid(account.gid) != 0)
        fail(Step::Gid);
    if (::setuid(account.uid) != 0)
        fail(Step::Uid);
    uid_t ruid = 0, euid = 0, suid = 0;
    gid_t rgid = 0, egid = 0, sgid = 0;
    if (::getresuid(&ruid, &euid, &suid) != 0 || ::getresgid(&rgid, &egid, &sgid) != 0)
        fail(Step::Verify);
    // The comparisons below set no errno, so one is given here for the message; otherwise the
    // parent would show a leftover value.
    errno = EPERM;
    if (ruid != account.uid || euid != account.uid || suid != account.uid || rgid != account.gid
        || egid != account.gid || sgid != account.gid)
        fail(Step::Verify);
    if (::getgroups(0, nullptr) != int(groups.size()))
        fail(Step::Verify);
    // Here success is the failure: a process that has really dropped root cannot take id 0 again.
    // An account with uid 0 skips the attempt, since for it both calls would rightly succeed.
    if (account.uid != 0 && (::setuid(0) == 0 || ::setgid(0) == 0)) {
        errno = EPERM;
        fail(Step::Verify);
    }
    ::execve(argv[0], argv, envp);
    failed(status, Step::Start);
}

} // namespace

namespace UserSwitch {

std::optional<Account> find(const QString &name)
{
    const QByteArray user = QFile::encodeName(name);
    if (user.isEmpty())
        return std::nullopt;
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd *found = nullptr;
    int error = 0;
    // ERANGE means the entry did not fit; the buffer doubles (16384, then 32768) and the lookup
    // runs again. The strings in entry point into buffer, so they are copied into the Account
    // before it goes away.
    while ((error = ::getpwnam_r(user.constData(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (error != 0 || found == nullptr)
        return std::nullopt;
    Account account;
    account.name = QFile::decodeName(found->pw_name);
    account.uid = found->pw_uid;
    account.gid = found->pw_gid;
    account.home = QFile::decodeName(found->pw_dir);
    int count = 32;
    // A negative return means the array was too small. With 40 groups the first pass offers 32,
    // count becomes 40 and the second pass fits. Should count not have grown, the size doubles
    // instead. On success count is the real number and trims the array.
    for (;;) {
        account.groups.resize(size_t(count));
        const int want = count;
        if (::getgrouplist(found->pw_name, found->pw_gid, account.groups.data(), &count) >= 0) {
            account.groups.resize(size_t(count));
            break;
        }
        count = count > want ? count : want * 2;
    }
    return account;
}

ChildRun run(const Account &account, const QString &program, const QStringList &arguments,
             const QList<QByteArray> &settings, const std::function<void(const QByteArray &)> &standardError)
{
    ChildRun result;
    // Everything the child uses is made before the fork.
    std::vector<QByteArray> argumentBytes { QFile::encodeName(program) };
    for (const QString &argument : arguments)
        argumentBytes.push_back(QFile::encodeName(argument));
    // The pointers lead into argumentBytes, so that vector must be complete before they are taken
    // and stay unchanged until the fork. argv[0] is also the path given to execve, which searches
    // no PATH and runs after the change to the root folder, so program should be an absolute path.
    std::vector<char *> argv;
    for (QByteArray &bytes : argumentBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    QList<QByteArray> set { "HOME=" + QFile::encodeName(account.home),
                            "USER=" + QFile::encodeName(account.name),
                            "LOGNAME=" + QFile::encodeName(account.name) };
    set += settings;
    // Names are kept with their '=', so that USER= drops USER=root but not USERNAME=root. A
    // setting without '=' would yield an empty prefix, which matches every variable, so each entry
    // must have the NAME=value form.
    QList<QByteArray> dropped { QByteArrayLiteral("XDG_RUNTIME_DIR=") };
    for (const QByteArray &setting : std::as_const(set))
        dropped.append(setting.left(setting.indexOf('=') + 1));
    std::vector<QByteArray> environmentBytes;
    for (char **entry = environ; entry && *entry; ++entry) {
        const QByteArray variable(*entry);
        if (std::none_of(dropped.cbegin(), dropped.cend(),
                         [&variable](const QByteArray &name) { return variable.startsWith(name); }))
            environmentBytes.push_back(variable);
    }
    environmentBytes.insert(environmentBytes.end(), set.cbegin(), set.cend());
    std::vector<char *> envp;
    for (QByteArray &bytes : environmentBytes)
        envp.push_back(bytes.data());
    envp.push_back(nullptr);

    // -1 marks an end that is not open, which lets closeAll run after only some of the pipes were
    // made.
    int out[2] = { -1, -1 }, err[2] = { -1, -1 }, page[2] = { -1, -1 }, status[2] = { -1, -1 };
    auto closeAll = [&] {
        for (int *fds : { out, err, page, status }) {
            closeOnce(fds[0]);
            closeOnce(fds[1]);
        }
    };
    if (!makePipe(out) || !makePipe(err) || !makePipe(page) || !makePipe(status)) {
        // The message is built before closeAll, whose close calls may overwrite errno.
        result.problem = QStringLiteral("cannot make a pipe: %1").arg(qt_error_string(errno));
        closeAll();
        return result;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        result.problem = QStringLiteral("cannot start a child process: %1").arg(qt_error_string(errno));
        closeAll();
        return result;
    }
    if (pid == 0)
        child(out[1], err[1], page[1], status[1], account, argv.data(), envp.data());
    // The parent's copies of the write ends must go, or the reads below would wait for an end of
    // file that cannot come while this process itself holds them open.
    closeOnce(out[1]);
    closeOnce(err[1]);
    closeOnce(page[1]);
    closeOnce(status[1]);

    // Nothing on the status pipe: the program started with the new rights.
    Failure failure {};
    ssize_t got = 0;
    do
        got = ::read(status[0], &failure, sizeof failure);
    while (got < 0 && errno == EINTR);
    closeOnce(status[0]);
    // End of file also comes when a signal kills the child before exec; the wait status at the end
    // then reports that.
    const bool started = got == 0;
    if (got > 0)
        result.problem = QStringLiteral("%1 failed: %2")
                             .arg(stepName(failure.step, program), qt_error_string(failure.error));
    else if (got < 0)
        result.problem = QStringLiteral("cannot hear from the child process: %1").arg(qt_error_string(errno));

    // Both outputs and the page at once, so that the child never waits on a full pipe.
    struct Stream
    {
        int fd;
        QByteArray *into;
    };
    QByteArray errBytes;
    Stream streams[] = { { out[0], &result.out }, { err[0], &errBytes }, { page[0], &result.page } };
    out[0] = err[0] = page[0] = -1; // the streams' now
    for (;;) {
        std::vector<pollfd> waiting;
        for (const Stream &stream : streams) {
            if (stream.fd >= 0)
                waiting.push_back(pollfd { stream.fd, POLLIN, 0 });
        }
        if (waiting.empty())
            break;
        if (::poll(waiting.data(), waiting.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (const pollfd &ready : waiting) {
            if (ready.revents == 0)
                continue;
            for (Stream &stream : streams) {
                if (stream.fd != ready.fd)
                    continue;
                char chunk[65536];
                const ssize_t n = ::read(stream.fd, chunk, sizeof chunk);
                // Only the inner loop moves on; the data is still there and the next poll reports
                // it again.
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    closeOnce(stream.fd);
                    continue;
                }
                // Without a callback standard error is still drained, into errBytes, which is not
                // handed back.
                if (stream.into == &errBytes && standardError)
                    standardError(QByteArray(chunk, n));
                else
                    stream.into->append(chunk, n);
            }
        }
    }
    for (Stream &stream : streams)
        closeOnce(stream.fd);

    // The child is reaped even when the program did not start, so that no zombie stays;
    // result.problem is already set then, and status stays -1 rather than the child's 127.
    int wait = 0;
    pid_t waited = 0;
    do
        waited = ::waitpid(pid, &wait, 0);
    while (waited < 0 && errno == EINTR);
    if (!started)
        return result;
    if (waited != pid)
        result.problem = QStringLiteral("cannot learn how the check ended: %1").arg(qt_error_string(errno));
    else if (WIFEXITED(wait))
        result.status = WEXITSTATUS(wait);
    else if (WIFSIGNALED(wait))
        result.problem = QStringLiteral("the check ended on signal %1 (%2)")
                             .arg(WTERMSIG(wait))
                             .arg(QString::fromLocal8Bit(::strsignal(WTERMSIG(wait))));
    return result;
}

} // namespace UserSwitch
