#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class DataProvider;

// The object an application server class hands its clients: named providers for client
// datasets, and methods called late-bound by name.
//
// Late-bound methods are the subclass's public Q_INVOKABLE methods (or public slots) whose
// parameters are all QVariant: `const QVariant &` (or by value) for an argument passed by value,
// `QVariant &` for one passed by reference, which the method may change. The return type is
// void or QVariant.
class AppServer : public QObject {
    Q_OBJECT
public:
    explicit AppServer(QObject *parent = nullptr);
    ~AppServer() override;

    // The provider named `name` (case-insensitive); raises EDatabaseError when there is none.
    // The pointer lives as long as this object.
    virtual DataProvider *provider(const QString &name) = 0;
    virtual QStringList providerNames() const = 0;

    // Calls the method `method` (case-insensitive) with `arguments` in order; arguments the
    // method takes by reference are written back into the list. Returns the method's result,
    // or a null variant for a method without one. Raises Exception when no method of that
    // name takes that many arguments.
    QVariant call(const QString &method, QVariantList &arguments);
};

// Server classes known to this process, found by class identifier or program identifier, the
// way a DCOM client finds a registered server.
class ServerRegistry {
public:
    using Factory = std::function<std::unique_ptr<AppServer>()>;

    // Registers (or replaces) the class `classId` with program identifier `programId`.
    static void registerClass(const QString &classId, const QString &programId, Factory factory);
    static bool isRegistered(const QString &classId, const QString &programId);

    // Creates an instance of the class named by `classId` or, when no class has that
    // identifier, by `programId` (both compare without regard to case). Raises Exception when
    // neither is registered; whatever the class's creation raises propagates.
    static std::unique_ptr<AppServer> create(const QString &classId, const QString &programId);
};
