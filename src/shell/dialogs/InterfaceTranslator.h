#pragma once

#include <QTranslator>

#include <atomic>
#include <mutex>

// Qt's own texts (standard buttons, the font and colour choosers) and the few texts of
// our choosers in the interface language. Installed while the interface is Russian,
// removed while it is English, so it follows every switch; removing it on destruction
// is QTranslator's own doing.
class InterfaceTranslator : public QTranslator
{
    Q_OBJECT
public:
    explicit InterfaceTranslator(QObject *parent = nullptr);

    void Follow(bool russian);

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

private:
    // Read at the first text the window thread asks for, not at start-up: most runs never
    // show one of Qt's own texts. None on another thread until then.
    const QTranslator *QtCatalogue() const;

    mutable QTranslator m_qt;   // Debian's qtbase catalogue
    mutable std::once_flag m_qtLoaded;
    mutable std::atomic<bool> m_qtReady{false};   // texts may be asked for from any thread
    bool m_installed = false;
};
