#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class DataSet;
class SDCOMConnection;

// What the data modules may ask of the maintenance form. The modules exist before the form,
// which hands itself to them when it is created; they forget it when it goes.
class MaintenanceScreen {
public:
    // The logged-in user's code, as the host holds it now.
    virtual QString userCode() const = 0;
    // The program name the form gave the host at creation.
    virtual QString programName() const = 0;
    // Makes the tab of item type `letter` the active one, as a click on it would; false,
    // changing nothing, for a letter of no item type.
    virtual bool selectItemType(const QString &letter) = 0;
    // The form's general-purpose dataset, which takes any statement as command text.
    virtual DataSet *generalDataSet() const = 0;
    // The form's connection to the application server.
    virtual SDCOMConnection *serverConnection() const = 0;

protected:
    ~MaintenanceScreen() = default;
};

#define MaintenanceScreen_iid "vardel.VNmIcimp.MaintenanceScreen"
Q_DECLARE_INTERFACE(MaintenanceScreen, MaintenanceScreen_iid)

// A data module's hold on the form: null before the form hands itself over and once it is gone.
class MaintenanceScreenLink {
public:
    void set(QObject *form) { m_form = form; }
    MaintenanceScreen *get() const { return qobject_cast<MaintenanceScreen *>(m_form.data()); }

private:
    QPointer<QObject> m_form;
};
