#include "UGNREP50.h"

#include "Ugnnorma.h"

TFrmFormaReporte50::TFrmFormaReporte50(QObject *owner)
    : QWidget(qobject_cast<QWidget *>(owner))
{
    if (auto *application = qobject_cast<HostApplication *>(owner))
        application->own(this);
    setObjectName(QStringLiteral("FrmFormaReporte50"));
    setWindowTitle(QStringLiteral("FrmFormaReporte50"));
    resize(917, 527);
}

TFrmFormaReporte50::~TFrmFormaReporte50() = default;
