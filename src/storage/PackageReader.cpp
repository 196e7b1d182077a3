#include "PackageReader.h"

#include "FileFormatError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <mutex>
#include <new>

namespace {

PackageReadFunction g_linked = nullptr;
PackageReadFunction g_loaded = nullptr;
std::mutex g_loading;

QString Shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void CannotLoad(const QString &path, const QString &reason)
{
    throw FileFormatError(
        QStringLiteral("The package reader \"%1\" cannot be loaded (%2)").arg(Shown(path), reason));
}

// The module found on first use; a failure is not kept, so a module put in place
// later is found on the next read.
PackageReadFunction Reader()
{
    if (g_linked)
        return g_linked;
    const std::lock_guard<std::mutex> lock(g_loading);
    if (!g_loaded) {
        const QStringList candidates = PackageModuleCandidates();
        QString path = candidates.first();
        for (const QString &candidate : candidates) {
            if (QFileInfo::exists(candidate)) {
                path = candidate;
                break;
            }
        }
        g_loaded = LoadPackageModule(path);
    }
    return g_loaded;
}

void Read(PackageReadFunction read, QFile &file, QStringList *lines, QString *text)
{
    QString reason;
    switch (read(kPackageReaderVersion, &file, lines, text, &reason)) {
    case PackageRead:
        return;
    case PackageFormatError:
        throw FileFormatError(reason);
    case PackageOutOfMemory:
        throw std::bad_alloc();
    default:
        throw FileFormatError(QStringLiteral("The package reader belongs to another version of the program"));
    }
}

} // namespace

QStringList PackageModuleCandidates()
{
    const QString name = QStringLiteral(KEMINTA_PACKAGE_MODULE);
    // The program's own file, whatever its name or the folder it was started from.
    const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return {QDir(folder).filePath(name),
            QDir::cleanPath(QDir(folder).filePath(QStringLiteral(KEMINTA_PACKAGE_MODULE_DIR "/") + name))};
}

PackageReadFunction LoadPackageModule(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    // Kept for the rest of the run: what it read may still refer to it.
    void *module = ::dlopen(encoded.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        QString reason = QString::fromLocal8Bit(::dlerror());
        // The loader puts the file's name in front, which the message has already.
        const QString prefix = QString::fromLocal8Bit(encoded) + QStringLiteral(": ");
        if (reason.startsWith(prefix))
            reason.remove(0, prefix.size());
        CannotLoad(path, reason);
    }
    void *entry = ::dlsym(module, kPackageReaderEntry);
    if (!entry) {
        ::dlclose(module);
        CannotLoad(path, QStringLiteral("it holds no package reader"));
    }
    return reinterpret_cast<PackageReadFunction>(entry);
}

void UseLinkedPackageReader(PackageReadFunction read)
{
    g_linked = read;
}

QStringList ReadPackageLines(QFile &file)
{
    return ReadPackageLinesWith(Reader(), file);
}

QString ReadPackageText(QFile &file)
{
    QString text;
    Read(Reader(), file, nullptr, &text);
    return text;
}

QStringList ReadPackageLinesWith(PackageReadFunction read, QFile &file)
{
    QStringList lines;
    Read(read, file, &lines, nullptr);
    return lines;
}
