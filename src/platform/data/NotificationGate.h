#pragma once

class DataSet;
class Field;

// Tells a dataset's bound controls what changed, or, while controls are disabled, holds the
// news back and tells each kind once when the last disabling ends (with the whole record as
// changed data whenever rows, the current row or data moved meanwhile).
class NotificationGate {
public:
    explicit NotificationGate(DataSet *dataSet);

    void layoutChanged();
    void stateChanged();
    void currentRowChanged();
    void dataChanged(Field *field);

    void disable();
    void enable();
    bool isDisabled() const { return m_disableCount > 0; }

private:
    DataSet *m_dataSet;
    int m_disableCount = 0;
    bool m_pendingLayout = false;
    bool m_pendingState = false;
    bool m_pendingCurrentRow = false;
    bool m_pendingData = false;
};
