// The result of a file or database operation: OK, cancelled, or an error with a user
// message. Standard errors name the file and write themselves to the log.
#pragma once

#include <QCoreApplication>
#include <QDebug>
#include <QString>

class IOStatus
{
    Q_DECLARE_TR_FUNCTIONS(IOStatus)

public:
    enum Result { Ok = 0, Cancelled = 1, Error = 2 };
    enum StandardError {
        CannotCreate = 0,
        CannotCreateTemporary = 1,
        CannotOpen = 2,
        CannotSave = 3,
        DoesNotExist = 4,
        Incomplete = 5,
        NoGames = 6,
        NotSupported = 7,
        NewerVersion = 8,
        IncorrectFormat = 9,
        // SQLite finds the file malformed, or its game or name numbers cannot be real.
        Damaged = 10,
        // The file exists but this user may not read it.
        NotReadable = 11,
        // An SQLite file whose tables are not those of a database of this program.
        NotNative = 12,
    };

    IOStatus() = default;
    IOStatus(Result result)
        : m_result(result)
    { }
    IOStatus(const QString &message)
        : m_result(Error)
        , m_message(message)
    { }

    static IOStatus ok() { return IOStatus(Ok); }
    static IOStatus cancelled() { return IOStatus(Cancelled); }
    static IOStatus error(StandardError error, const QString &fileName);
    // The untranslated text of a standard error with its %1 left in place.
    static QString standardText(StandardError error);

    Result result() const { return m_result; }
    void setResult(Result result) { m_result = result; }
    bool isCancelled() const { return m_result == Cancelled; }
    bool isError() const { return m_result == Error; }
    QString errorMessage() const { return m_message; }
    explicit operator bool() const { return m_result == Ok; }

private:
    Result m_result = Ok;
    QString m_message;
};

QDebug operator<<(QDebug debug, const IOStatus &status);
