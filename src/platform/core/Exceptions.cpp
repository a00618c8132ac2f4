#include "Exceptions.h"

#include <cstdio>

Exception::Exception(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
{ }

EAbort::EAbort()
    : Exception(QStringLiteral("Operation aborted"))
{ }

void Abort()
{
    throw EAbort();
}

namespace {
ErrorDisplay &currentDisplay()
{
    static ErrorDisplay display;
    return display;
}
} // namespace

void setErrorDisplay(ErrorDisplay display)
{
    currentDisplay() = std::move(display);
}

void showError(const QString &message)
{
    if (currentDisplay())
        currentDisplay()(message);
    else
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

void handleException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        showError(e.message());
    } catch (const std::exception &e) {
        showError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showError(QStringLiteral("Error desconocido"));
    }
}
