#include "engine/RecoverArchive.h"

#include "engine/EditJournal.h"
#include "platform/FileLock.h"
#include "platform/FileSystem.h"

std::string TemporaryArchiveName(const std::string& target, int attempt)
{
    return target + ".tmp" + std::to_string(attempt);
}

void RemoveAbandonedTemporaries(const std::string& target, IOperationCallback& callback)
{
    for (int attempt = 0; attempt < kTemporaryArchiveNames; ++attempt) {
        const std::string name = TemporaryArchiveName(target, attempt);
        platform::PathInfo info;
        std::string ignored;
        if (platform::QueryPath(name, info, ignored) && info.kind == platform::PathKind::File &&
            !info.isLink && platform::RemoveIfAbandoned(name))
            callback.OnMessage(MessageKind::Note, name + ": left by an interrupted write, removed");
    }
}

Recovery RecoverInterruptedWrites(const std::string& path, IOperationCallback& callback)
{
    RemoveAbandonedTemporaries(path, callback);
    if (JournalPlaceOf(path) != JournalPlace::Taken)
        return Recovery::Clean;
    // An edit that is still running holds the lock until it has removed its journal.
    platform::CFileLock lock;
    std::string error;
    if (!lock.Lock(path, platform::CFileLock::Mode::Exclusive, error))
        return Recovery::Clean;  // no archive to put right; opening it says why
    if (JournalPlaceOf(path) != JournalPlace::Taken)
        return Recovery::Clean;
    const std::string journal = JournalPathOf(path);
    switch (RollBackEdit(path, error)) {
    case RollBack::Done:
        callback.OnMessage(MessageKind::Note, path + ": an edit was interrupted; rolled back, the archive is as it was before that edit");
        return Recovery::Clean;
    case RollBack::Untouched:
        callback.OnMessage(MessageKind::Note, journal + ": left by an edit that never changed the archive, removed");
        return Recovery::Clean;
    case RollBack::UntouchedKept:
        callback.OnMessage(MessageKind::Note,
                           journal + ": left by an edit that never changed the archive, and cannot be removed (" +
                               error + "); " + path + " is read as it is, and cannot be changed until " +
                               journal + " is removed");
        return Recovery::ReadOnly;
    case RollBack::Discarded:
        callback.OnMessage(MessageKind::Note, journal + ": left by an edit interrupted before it changed the archive, removed");
        return Recovery::Clean;
    case RollBack::NotOurs:
        return Recovery::Clean;
    case RollBack::Failed:
        break;
    }
    callback.OnMessage(MessageKind::Error,
                       path + ": an edit was interrupted, and its journal " + journal +
                           " (the bytes it overwrote) cannot be put back: " + error +
                           "; run any command on the archive with write access to it and its "
                           "folder to roll the edit back, and keep " + journal + " until then");
    return Recovery::Refused;
}
