#pragma once

#include <QString>
#include <stdexcept>

// An error whose message is meant for the clerk (French), shown by the
// default handler when no window catches it.
class AppError : public std::runtime_error
{
public:
    explicit AppError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Ends the command in progress after a refusal that was already shown: the
// default handler shows nothing for it.
class SilentAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "silent abort"; }
};
