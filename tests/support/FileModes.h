#pragma once

#include <QString>

namespace VardelTest {

// While it lives, the calling thread obeys file modes even when the process runs as the
// superuser, who otherwise writes into read-only folders: it lays down, for that time, the
// capabilities that override them. Other threads keep theirs. Without them it changes nothing.
class FileModesEnforced {
public:
    FileModesEnforced();
    ~FileModesEnforced();
    FileModesEnforced(const FileModesEnforced &) = delete;
    FileModesEnforced &operator=(const FileModesEnforced &) = delete;

    // False when the capabilities could not be laid down; then errorString() says why.
    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

private:
    QString m_error;
    bool m_changed = false;
    unsigned m_savedEffective[2] = {};
};

} // namespace VardelTest
