#pragma once

#include <windows.h>

#include <string>

// Errors raised by the framework. Thrown by value, caught by const reference; the report
// that shows one (AfxReportError) asks it for its text and message-box style.
class CException {
public:
    virtual ~CException();
    virtual std::string GetErrorMessage() const = 0;
    virtual UINT GetReportStyle() const = 0;
};

class CFileException : public CException {
public:
    enum Cause {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    CFileException(Cause cause = none, LONG osError = -1, std::string fileName = std::string());

    // The cause that best describes a Win32 error code (GetLastError).
    static Cause OsErrorToCause(LONG osError);

    std::string GetErrorMessage() const override;
    UINT GetReportStyle() const override;

    Cause m_cause;
    LONG m_lOsError;
    std::string m_strFileName;
};

class CMemoryException : public CException {
public:
    std::string GetErrorMessage() const override;
    UINT GetReportStyle() const override;
};
