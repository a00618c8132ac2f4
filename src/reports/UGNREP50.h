#pragma once

#include <QWidget>

// The suite's base listing form: a hidden form that holds a banded listing.
class TFrmFormaReporte50 : public QWidget {
    Q_OBJECT
public:
    // `owner` frees the form: the host's application object (which then owns it), a widget
    // (which becomes its parent), or none.
    explicit TFrmFormaReporte50(QObject *owner = nullptr);
    ~TFrmFormaReporte50() override;
};
