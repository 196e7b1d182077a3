// The info page: title, description and the two links.
#include "Unit1.h"

#include "LinkLabel.h"
#include "PDJButton.h"
#include "Unit1Controls.h"
#include "WinColor.h"
#include "XPPanel.h"

#include <QDesktopServices>
#include <QLabel>

using namespace Form1Controls;

namespace {
// Fills the info page with a coloured panel holding the title and description, two clickable links
// below it, and a button. The two labels and the button get no text here; the language code sets
// it later, while the links show the contact constants at once. Clicking a link goes through
// Activated to email or sait, which build a URL and hand it to the desktop.
const QString ContactEmail = QStringLiteral(KEMINTA_CONTACT_EMAIL);
const QString WebsiteHost = QStringLiteral(KEMINTA_WEBSITE_HOST);

// Works on a copy of the label's palette, so its other colours stay as they were; WindowText is
// the role a QLabel draws its text with.
void SetTextColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The geometry is fixed and is not adjusted to the text, so width has to leave room for it. The
// parent owns the link.
LinkLabel *MakeLink(QWidget *parent, const char *name, int x, int y, int width, const QString &text,
                    const QString &hint)
{
    auto *link = new LinkLabel(parent);
    link->setObjectName(QString::fromLatin1(name));
    link->setGeometry(x, y, width, 13);
    QFont font = link->font();
    font.setBold(true);
    link->setFont(font);
    SetTextColor(link, QColor(0x00, 0x00, 0x80));
    link->setToolTip(hint);
    link->setText(text);
    return link;
}
} // namespace

void TForm1::BuildInfoPage()
{
    QWidget *page = TabSheet3;

    XPPanel1 = new XPPanel(page);
    XPPanel1->setObjectName(QStringLiteral("XPPanel1"));
    XPPanel1->setGeometry(0, 8, 337, 201);
    XPPanel1->SetColor(WinColor::ToQColor(WinColor::ApplicationWorkspace));

    TntLabel2 = Place(new QLabel(XPPanel1), "TntLabel2", 24, 8, 297, 41);
    TntLabel2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    TntLabel2->setWordWrap(true);
    QFont title(QStringLiteral("MS Sans Serif"));
    title.setPixelSize(17);
    title.setFixedPitch(true);
    title.setBold(true);
    title.setItalic(true);
    TntLabel2->setFont(title);
    SetTextColor(TntLabel2, Qt::white);

    TntLabel1 = Place(new QLabel(XPPanel1), "TntLabel1", 8, 96, 321, 65);
    TntLabel1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    TntLabel1->setWordWrap(true);
    SetTextColor(TntLabel1, QColor(0xC0, 0xC0, 0xC0));

    // The links are children of the page, not of the panel: the panel ends at y = 8 + 201 = 209,
    // and they start at 224 and 252.
    LinkLabel *mail = MakeLink(page, "TntLabel3", 104, 224, 140, ContactEmail, QStringLiteral("E-mail"));
    LinkLabel *site = MakeLink(page, "TntLabel4", 105, 252, 137, WebsiteHost, QStringLiteral("Web site"));
    connect(mail, &LinkLabel::Activated, this, &TForm1::email);
    connect(site, &LinkLabel::Activated, this, &TForm1::sait);
    TntLabel3 = mail;
    TntLabel4 = site;

    PDJButton8 = Place(new PDJButton(QString(), page), "PDJButton8", 272, 262, 69, 25);
    connect(PDJButton8, &QPushButton::clicked, this, &TForm1::PDJButton7Click);
}

QUrl TForm1::MailUrl()
{
    return QUrl(QStringLiteral("mailto:") + ContactEmail);
}

// Only the exact caption "Ru" leads to /progs.html; any other text, "En" included, gives
// /progs1.html.
QUrl TForm1::SiteUrl(const QString &languageCaption)
{
    const QString page = languageCaption == QLatin1String("Ru") ? QStringLiteral("/progs.html")
                                                                : QStringLiteral("/progs1.html");
    return QUrl(QStringLiteral("http://") + WebsiteHost + page);
}

void TForm1::email()
{
    // The result is not looked at: the desktop reports its own failures.
    QDesktopServices::openUrl(MailUrl());
}

void TForm1::sait()
{
    QDesktopServices::openUrl(SiteUrl(IsRussian() ? QStringLiteral("Ru") : QStringLiteral("En")));
}
