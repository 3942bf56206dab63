/*
 * Builds the what() text once, at construction, so what() can return a stable UTF-8 pointer
 * without allocating.
 */
#include "DbError.h"

#include <utility>

EDatabaseError::EDatabaseError(QString className, QString message, QString sqlState)
    : m_className(std::move(className)), m_message(std::move(message)), m_sqlState(std::move(sqlState)),
      m_what((m_className + QStringLiteral(": ") + m_message).toUtf8())
{
}

const char* EDatabaseError::what() const noexcept
{
    return m_what.constData();
}
