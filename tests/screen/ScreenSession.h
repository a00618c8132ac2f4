#pragma once

// A user's session of the maintenance screen over a fresh demo database: the module's five
// objects created in the order the load entry point creates them, the login of user PRUEBA in
// the chosen company, and the errors the screen shows collected instead of put in a message box.

#include "DLLUFORM.h"
#include "DNmIcimp.h"
#include "DReporte.h"
#include "Exceptions.h"
#include "Field.h"
#include "PageControl.h"
#include "QuestionAnswerer.h"
#include "RNmIcimp.h"
#include "ShownErrors.h"
#include "TVsCmbCodigo.h"
#include "TestDatabase.h"
#include "UNmIcimp.h"
#include "Ugnnorma.h"
#include "Usclientdataset.h"
#include "VNmIcimpDmr.h"

#include <QApplication>
#include <QLabel>
#include <QTabBar>
#include <QtTest>

#include <optional>

namespace ScreenTest {

class ScreenSession {
public:
    ScreenSession(VardelTest::Backend backend, int company,
        VardelTest::Content content = VardelTest::Content::Demo)
        : m_database(backend, content)
    {
        if (!m_database.isValid())
            return;
        Application()->setHeadless(true);
        m_shownErrors.emplace();

        m_database.applyToLoginGlobals();
        gStServerGUID = VNmIcimpDmr::classId();
        gStServerName = VNmIcimpDmr::programId();
        gStCodiUsua = QStringLiteral("PRUEBA");
        gStPassUsua = QStringLiteral("clave9");
        gStCodiEmpr = QString::number(company);
        gStTipoUsuario = QStringLiteral("U");
        Application()->setTag(company);

        DtmNmIcimp = new TDtmNmIcimp;
        DtmReporte = new TDtmReporte;
        FrmNmIcimp = new TFrmNmIcimp;
        RptNmIcimp = new TRptNmIcimp;
        Captura = new TCaptura;
        FrmNmIcimp->resize(715, 491);
    }

    ~ScreenSession()
    {
        delete std::exchange(Captura, nullptr);
        delete std::exchange(RptNmIcimp, nullptr);
        delete std::exchange(FrmNmIcimp, nullptr);
        delete std::exchange(DtmReporte, nullptr);
        delete std::exchange(DtmNmIcimp, nullptr);
        gStTipoConc.clear();
        m_shownErrors.reset();
    }

    ScreenSession(const ScreenSession &) = delete;
    ScreenSession &operator=(const ScreenSession &) = delete;

    bool isValid() const { return m_database.isValid(); }
    QString errorString() const { return m_database.errorString(); }
    VardelTest::TestDatabase &database() { return m_database; }
    // What the screen has shown since the session began.
    const QStringList &shownErrors() const { return m_shownErrors.value().all(); }
    // The details shown with each of shownErrors(), at the same place; empty where none were.
    const QStringList &shownDetails() const { return m_shownErrors.value().details(); }

    TFrmNmIcimp &form() { return *FrmNmIcimp; }
    SClientDataSet &rules() { return *DtmNmIcimp->QryNmIcimp; }
    TPageControl &tabs() { return *FrmNmIcimp->PgCtrlTipo(); }

    template <class T = QWidget> T *widget(const char *name)
    {
        return FrmNmIcimp->findChild<T *>(QString::fromLatin1(name));
    }

    // What the user sees of the current rule: company, item, expense and letter.
    QString currentKey()
    {
        return QStringLiteral("%1/%2/%3/%4")
            .arg(field("cod_empr")->asString(), field("cod_conc")->asString(),
                field("cod_gast")->asString(), field("tip_conc")->asString());
    }
    Field *field(const char *name) { return rules().fieldByName(QString::fromLatin1(name)); }

    // The letters of every row the screen shows now.
    QStringList visibleLetters()
    {
        QStringList letters;
        const int index = rules().fieldByName(QStringLiteral("tip_conc"))->index();
        for (int row = 0; row < rules().recordCount(); ++row)
            letters.append(rules().valueAt(row, index).toString());
        return letters;
    }

    void goToRow(int recNo)
    {
        rules().first();
        rules().moveBy(recNo - 1);
    }

    // The user picks another company in the selector: the handler runs as the selector runs it.
    void switchCompany(int code)
    {
        FrmNmIcimp->cmbEmpresa()->setCodigo(QString::number(code));
        emit FrmNmIcimp->cmbEmpresa()->activated(FrmNmIcimp->cmbEmpresa()->currentIndex());
    }

    QString recordCountText() { return FrmNmIcimp->recordCountControl()->text(); }

private:
    VardelTest::TestDatabase m_database;
    std::optional<VardelTest::ShownErrors> m_shownErrors;
};

// In a test function: a session of `backend` (from the data table) in `company`, or a failure.
#define SCREEN_SESSION(variable, company)                                                          \
    QFETCH(VardelTest::Backend, backend);                                                          \
    ScreenTest::ScreenSession variable(backend, company);                                          \
    if (!variable.isValid())                                                                       \
    QFAIL(qPrintable(variable.errorString()))

// Runs `action` on the next turn of the event loop, once a modal window is up: for tests that
// click something which opens a dialog.
template <class Action> void whenModalShown(Action action)
{
    QTimer::singleShot(0, [action] {
        QWidget *modal = QApplication::activeModalWidget();
        action(modal);
    });
}

} // namespace ScreenTest
