#pragma once

#include <QStringList>

namespace VardelTest {

// What the user would read: while it lives, every message the error display is handed is kept
// here, in order, instead of shown. When it goes, messages go to standard error again, as before
// any display is installed. The host's application object installs its own display when it is
// created, so make this after it.
class ShownErrors {
public:
    ShownErrors();
    ~ShownErrors();
    ShownErrors(const ShownErrors &) = delete;
    ShownErrors &operator=(const ShownErrors &) = delete;

    const QStringList &all() const { return m_messages; }
    // The details shown with each message of all(), at the same place; empty where none were.
    const QStringList &details() const { return m_details; }
    void clear()
    {
        m_messages.clear();
        m_details.clear();
    }

private:
    QStringList m_messages;
    QStringList m_details;
};

} // namespace VardelTest
