#pragma once

// Making the settings window's controls where the design puts them, for the files that
// build its pages.
#include "SettingsKeys.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QString>

namespace Form1Controls {

template <class Widget>
Widget *Place(Widget *widget, const char *name, int x, int y, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, width, height);
    return widget;
}

inline QLabel *MakeLabel(QWidget *parent, const char *name, int x, int y)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(x, y);
    return label;
}

// The design values are the settings file's defaults: a file without the key changes
// nothing.
inline QCheckBox *MakeKeyCheckBox(QWidget *parent, const char *name, int x, int y, int width,
                                  SettingKey key)
{
    auto *box = Place(new QCheckBox(parent), name, x, y, width, 17);
    box->setChecked(KeyInfo(key).defaultValue != 0);
    return box;
}

inline QSpinBox *MakeKeySpinBox(QWidget *parent, const char *name, int x, int y, int width,
                                SettingKey key)
{
    auto *edit = Place(new QSpinBox(parent), name, x, y, width, 21);
    const SettingKeyInfo &info = KeyInfo(key);
    edit->setRange(info.minimum, info.maximum);
    edit->setValue(info.defaultValue);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

} // namespace Form1Controls
