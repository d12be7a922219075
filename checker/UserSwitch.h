// The check with another user's rights. On a kiosk the player runs as its own
// system user, so a file that root can read may still be closed to the
// player: the checker started by root runs the whole check in a child process
// that has taken that user's uid, gid and supplementary groups, and hands its
// output and exit status back. The child starts the checker program afresh,
// so neither this process's threads nor its state nor root's rights reach the
// check; the parent keeps its own rights for the files it writes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include <sys/types.h>

namespace UserSwitch {

// The system user the kiosk's player runs as (dist/systemd/sonavia-kiosk.sysusers).
inline const QString kKioskUser = QStringLiteral("sonavia-kiosk");

// The descriptor on which the child writes the report page for the parent.
constexpr int kPageDescriptor = 3;

struct Account
{
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
    QString home;
    std::vector<gid_t> groups; // the primary group and every group that lists the user
};

// The account called `name` in the user database; none when there is no such user.
std::optional<Account> find(const QString &name);

struct ChildRun
{
    int status = -1; // the child's exit status
    QByteArray out; // its standard output
    QByteArray page; // what it wrote on kPageDescriptor
    // Why the check did not run as the account (the switch of rights did not
    // take, the program did not start) or did not end by itself; empty when
    // the child ran and exited, and only then is `status` its status.
    QString problem;
};

// Runs `program` with `arguments` as `account`, from the root folder, in this
// process's environment with HOME, USER and LOGNAME of the account, no
// XDG_RUNTIME_DIR, and the variables of `settings` ("NAME=value") set. The child
// keeps its rights only once it has verified that the new ones took and that
// root's cannot be taken back. Its standard error is handed to `standardError`
// piece by piece as it comes, so that a progress bar is seen as it is drawn.
// Needs root, unless the account is this process's own.
ChildRun run(const Account &account, const QString &program, const QStringList &arguments,
             const QList<QByteArray> &settings, const std::function<void(const QByteArray &)> &standardError);

} // namespace UserSwitch
