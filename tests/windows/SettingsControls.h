/*
 * Gives the tests typed access to the widgets, menus and actions inside the settings window by
 * looking them up by object name. Ui() wraps a form in a small finder; each generated accessor
 * hands its own name to Find, which searches the form's objects afresh and ends the run when
 * nothing matches. The finder caches nothing and holds just a reference, so the form must outlive
 * it. SaveWordsBy builds on this to drive the save paths, through the form's handlers or the menu
 * action.
 */
#pragma once

#include "PDJButton.h"
#include "Unit1.h"
#include "XPPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>

// The settings window's controls, which it keeps to itself, found by the names the
// design gives them.
class SettingsControls
{
public:
    explicit SettingsControls(const TForm1 &form) : m_form(form) {}

// The name serves twice: KEMINTA_CONTROL(QLabel, Label1) becomes Label1() returning
// Find<QLabel>("Label1"). An entry must therefore spell the object name exactly.
#define KEMINTA_CONTROL(Type, Name) \
    Type *Name() const { return Find<Type>(#Name); }
    KEMINTA_CONTROL(QTabWidget, PageControl1)
    KEMINTA_CONTROL(QWidget, TabSheet1)
    KEMINTA_CONTROL(QWidget, TabSheet2)
    KEMINTA_CONTROL(QWidget, TabSheet3)
    KEMINTA_CONTROL(QWidget, TabSheet4)
    KEMINTA_CONTROL(QGroupBox, GroupBox1)
    KEMINTA_CONTROL(QGroupBox, GroupBox2)
    KEMINTA_CONTROL(QGroupBox, GroupBox3)
    KEMINTA_CONTROL(QGroupBox, GroupBox4)
    KEMINTA_CONTROL(QLabel, Label1)
    KEMINTA_CONTROL(QLabel, Label2)
    KEMINTA_CONTROL(QLabel, Label3)
    KEMINTA_CONTROL(QLabel, Label4)
    KEMINTA_CONTROL(QLabel, Label5)
    KEMINTA_CONTROL(QLabel, Label6)
    KEMINTA_CONTROL(QLabel, Label7)
    KEMINTA_CONTROL(QLabel, Label8)
    KEMINTA_CONTROL(QSlider, TrackBar1)
    KEMINTA_CONTROL(QSlider, TrackBar2)
    KEMINTA_CONTROL(QSlider, TrackBar3)
    KEMINTA_CONTROL(QSlider, TrackBar4)
    KEMINTA_CONTROL(PDJButton, PDJButton1)
    KEMINTA_CONTROL(PDJButton, PDJButton5)
    KEMINTA_CONTROL(PDJButton, PDJButton2)
    KEMINTA_CONTROL(PDJButton, PDJButton4)
    KEMINTA_CONTROL(PDJButton, PDJButton6)
    KEMINTA_CONTROL(QComboBox, ComboBox1)
    KEMINTA_CONTROL(QComboBox, ComboBox2)
    KEMINTA_CONTROL(QComboBox, ComboBox3)
    KEMINTA_CONTROL(QComboBox, ComboBox4)
    KEMINTA_CONTROL(QCheckBox, TntCheckBox1)
    KEMINTA_CONTROL(QCheckBox, TntCheckBox2)
    KEMINTA_CONTROL(PDJButton, PDJButtonLng)
    KEMINTA_CONTROL(PDJButton, PDJButton10)
    KEMINTA_CONTROL(QPlainTextEdit, RichEdit1)
    KEMINTA_CONTROL(PDJButton, PDJButton3)
    KEMINTA_CONTROL(PDJButton, Button1)
    KEMINTA_CONTROL(PDJButton, Button3)
    KEMINTA_CONTROL(PDJButton, PDJButton9)
    KEMINTA_CONTROL(XPPanel, XPPanel1)
    KEMINTA_CONTROL(QLabel, TntLabel1)
    KEMINTA_CONTROL(QLabel, TntLabel2)
    KEMINTA_CONTROL(QLabel, TntLabel3)
    KEMINTA_CONTROL(QLabel, TntLabel4)
    KEMINTA_CONTROL(PDJButton, PDJButton8)
    KEMINTA_CONTROL(QGroupBox, GroupBox5)
    KEMINTA_CONTROL(QLabel, Label9)
    KEMINTA_CONTROL(QSpinBox, SpinEdit1)
    KEMINTA_CONTROL(QCheckBox, TntCheckBox3)
    KEMINTA_CONTROL(QCheckBox, TntCheckBox4)
    KEMINTA_CONTROL(PDJButton, PDJButton11)
    KEMINTA_CONTROL(QMenu, PopupMenu1)
    KEMINTA_CONTROL(QAction, RestoreItem)
    KEMINTA_CONTROL(QAction, SnoozeItem15)
    KEMINTA_CONTROL(QAction, SnoozeItem60)
    KEMINTA_CONTROL(QAction, ResumeItem)
    KEMINTA_CONTROL(QAction, N1)
    KEMINTA_CONTROL(QMenu, PopupMenu2)
    KEMINTA_CONTROL(QAction, English1)
    KEMINTA_CONTROL(QAction, N2)
#undef KEMINTA_CONTROL

    // None until a tray has been there to show it.
    QSystemTrayIcon *TrayIcon() const
    {
        // A null name matches any object, so this is the first direct child of the type, or null;
        // unlike Find it does not end the run.
        return m_form.findChild<QSystemTrayIcon *>(QString(), Qt::FindDirectChildrenOnly);
    }

private:
    template <class T>
    T *Find(const char *name) const
    {
        // The type is matched along with the name, so an object of the right name but another
        // class counts as absent.
        T *control = m_form.findChild<T *>(QLatin1String(name));
        // qFatal ends the run, which lets tests chain calls on an accessor without a null check.
        if (!control)
            qFatal("the settings window has no %s", name);
        return control;
    }

    // findChild is const yet returns a mutable child, so a const form is enough even for tests
    // that change its controls.
    const TForm1 &m_form;
};

inline SettingsControls Ui(const TForm1 &form)
{
    return SettingsControls(form);
}

// The three ways the user saves the word list: the Save button, Hide, and Exit.
enum class SaveBy { Button, Hide, Exit };

// A failing QVERIFY in here returns from this helper alone; the calling test carries on with the
// failure recorded.
inline void SaveWordsBy(TForm1 &form, SaveBy by)
{
    switch (by) {
    case SaveBy::Button:
        form.Button1Click();
        break;
    case SaveBy::Hide:
        form.HideItemClick();
        break;
    case SaveBy::Exit:
        // Exit goes through the menu action, so its connection is tested too; the window must be
        // hidden by the time trigger() returns.
        Ui(form).N1()->trigger();
        QVERIFY(!form.isVisible());
        break;
    }
}
