#include "framework/Exceptions.h"

#include <utility>

CException::~CException() = default;

CFileException::CFileException(Cause cause, LONG osError, std::string fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName))
{
}

CFileException::Cause CFileException::OsErrorToCause(LONG osError)
{
    switch (osError) {
    case NO_ERROR:
        return none;
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return accessDenied;
    case ERROR_INVALID_HANDLE:
    case ERROR_FILE_INVALID:
        return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
        return removeCurrentDir;
    case ERROR_CANNOT_MAKE:
    case ERROR_NO_MORE_FILES:
        return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
        return badSeek;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
        return hardIO;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_LOCK_VIOLATION:
        return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return diskFull;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    default:
        return genericException;
    }
}

std::string CFileException::GetErrorMessage() const
{
    const char* pattern = "An unknown error occurred while accessing %1.";
    switch (m_cause) {
    case none: pattern = "No error occurred."; break;
    case genericException: break;
    case fileNotFound: pattern = "%1 was not found."; break;
    case badPath: pattern = "%1 contains an invalid path."; break;
    case tooManyOpenFiles: pattern = "%1 could not be opened because there are too many open files."; break;
    case accessDenied: pattern = "Access to %1 was denied."; break;
    case invalidFile: pattern = "An invalid file handle was associated with %1."; break;
    case removeCurrentDir: pattern = "%1 could not be removed because it is the current directory."; break;
    case directoryFull: pattern = "%1 could not be created because the directory is full."; break;
    case badSeek: pattern = "Seek failed on %1."; break;
    case hardIO: pattern = "A hardware I/O error was reported while accessing %1."; break;
    case sharingViolation: pattern = "A sharing violation occurred while accessing %1."; break;
    case lockViolation: pattern = "A locking violation occurred while accessing %1."; break;
    case diskFull: pattern = "Disk full while accessing %1."; break;
    case endOfFile: pattern = "An attempt was made to access %1 past its end."; break;
    }

    // Built by concatenation, so no length limit applies to the file name.
    const std::string name = m_strFileName.empty() ? std::string("an unnamed file") : m_strFileName;
    std::string text(pattern);
    std::string::size_type at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

UINT CFileException::GetReportStyle() const
{
    return MB_ICONSTOP;
}

std::string CMemoryException::GetErrorMessage() const
{
    return "Out of memory.";
}

UINT CMemoryException::GetReportStyle() const
{
    return MB_ICONEXCLAMATION | MB_SYSTEMMODAL;
}
