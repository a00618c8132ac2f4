/*
 * Calls an application server's methods by name through Qt's meta-object system, and keeps the
 * process-wide list of server classes from which such objects are built. Registration stores a
 * factory under two identifiers; creation looks the factory up by the first, then by the second,
 * and runs it. One mutex guards the list during lookups and changes, but is released before a
 * factory runs.
 */
#include "AppServer.h"

#include "Exceptions.h"

#include <QMetaMethod>
#include <QMutex>

#include <array>
#include <vector>

AppServer::AppServer(QObject *parent)
    : QObject(parent)
{ }

AppServer::~AppServer() = default;

namespace {

// Decides whether call() can pass a method's arguments as they are. A parameter declared const
// QVariant & counts too, because the meta-object stores its normalized type as plain QVariant.
bool takesOnlyVariants(const QMetaMethod &method)
{
    // A reference parameter has no meta type of its own: its type name tells.
    for (int i = 0; i < method.parameterCount(); ++i) {
        const QByteArray type = method.parameterTypeName(i);
        if (type != "QVariant" && type != "QVariant&")
            return false;
    }
    const int result = method.returnMetaType().id();
    return result == QMetaType::Void || result == QMetaType::QVariant;
}

} // namespace

QVariant AppServer::call(const QString &method, QVariantList &arguments)
{
    // Only what the subclasses declare: QObject's own slots are not part of the server.
    const QMetaObject *meta = metaObject();
    constexpr int maximumArguments = 10;
    QMetaMethod found;
    // Counting from AppServer's own method count leaves out inherited slots such as deleteLater.
    // The first match wins, and methods of the same name are told apart only by their number of
    // parameters.
    for (int i = AppServer::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod candidate = meta->method(i);
        if (candidate.access() != QMetaMethod::Public
            || candidate.methodType() == QMetaMethod::Signal
            || QString::fromLatin1(candidate.name()).compare(method, Qt::CaseInsensitive) != 0
            || candidate.parameterCount() != arguments.size() || !takesOnlyVariants(candidate))
            continue;
        found = candidate;
        break;
    }
    // found stays invalid when nothing matched. The size limit keeps the loop below within the ten
    // slots of the array.
    if (!found.isValid() || arguments.size() > maximumArguments)
        throw Exception(
            QStringLiteral("El servidor de aplicaciones no tiene el método %1 con %2 argumentos.")
                .arg(method)
                .arg(arguments.size()));

    // Every parameter is a QVariant, so each argument is handed over by address: a method
    // taking one by reference writes straight into the caller's list.
    std::array<QGenericArgument, maximumArguments> generic {};
    for (qsizetype i = 0; i < arguments.size(); ++i)
        generic[i] = QGenericArgument("QVariant", &arguments[i]);
    QVariant result;
    // A void method gets an empty return argument, and result then stays the null variant that the
    // caller receives.
    const bool returnsValue = found.returnMetaType().id() == QMetaType::QVariant;
    // The direct connection runs the method in this thread before invoke returns, so the addresses
    // of result and of the list's elements stay valid for the whole call. Slots past the last
    // argument are empty, which invoke takes as the end of the arguments.
    const bool invoked = found.invoke(this, Qt::DirectConnection,
        returnsValue ? QGenericReturnArgument("QVariant", &result) : QGenericReturnArgument(),
        generic[0], generic[1], generic[2], generic[3], generic[4], generic[5], generic[6],
        generic[7], generic[8], generic[9]);
    if (!invoked)
        throw Exception(
            QStringLiteral("No se pudo llamar el método %1 del servidor de aplicaciones.")
                .arg(method));
    return result;
}

namespace {

struct RegisteredClass {
    QString classId;
    QString programId;
    ServerRegistry::Factory factory;
};

QMutex registryMutex;

// Callers hold registryMutex while they use the list. Being a local static, it is built on first
// use, so a registration made during static initialization already finds it.
std::vector<RegisteredClass> &registeredClasses()
{
    static std::vector<RegisteredClass> classes;
    return classes;
}

} // namespace

void ServerRegistry::registerClass(
    const QString &classId, const QString &programId, Factory factory)
{
    QMutexLocker lock(&registryMutex);
    auto &classes = registeredClasses();
    for (RegisteredClass &entry : classes) {
        // A class identifier appears at most once: registering it again, in any letter case,
        // replaces the program identifier and the factory together.
        if (entry.classId.compare(classId, Qt::CaseInsensitive) == 0) {
            entry = { classId, programId, std::move(factory) };
            return;
        }
    }
    classes.push_back({ classId, programId, std::move(factory) });
}

bool ServerRegistry::isRegistered(const QString &classId, const QString &programId)
{
    QMutexLocker lock(&registryMutex);
    for (const RegisteredClass &entry : registeredClasses())
        if (entry.classId.compare(classId, Qt::CaseInsensitive) == 0
            || entry.programId.compare(programId, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

std::unique_ptr<AppServer> ServerRegistry::create(const QString &classId, const QString &programId)
{
    // The factory is copied out and run after the lock is gone, so a factory that uses the
    // registry itself does not block on the non-recursive mutex.
    Factory factory;
    {
        QMutexLocker lock(&registryMutex);
        const auto &classes = registeredClasses();
        for (const RegisteredClass &entry : classes)
            if (!classId.isEmpty() && entry.classId.compare(classId, Qt::CaseInsensitive) == 0)
                factory = entry.factory;
        // Reached only when the class identifier gave no factory. The loop runs to its end, so
        // among classes sharing a program identifier the last one registered is taken.
        if (!factory)
            for (const RegisteredClass &entry : classes)
                if (!programId.isEmpty()
                    && entry.programId.compare(programId, Qt::CaseInsensitive) == 0)
                    factory = entry.factory;
    }
    if (!factory)
        throw Exception(QStringLiteral("El servidor de aplicaciones %1 (%2) no está registrado.")
                            .arg(programId, classId));
    return factory();
}
