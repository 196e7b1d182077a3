#pragma once

#include <QTranslator>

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
    bool Installed() const { return m_installed; }

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

private:
    QTranslator m_qt;   // Debian's qtbase catalogue
    bool m_installed = false;
};
