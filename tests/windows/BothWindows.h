#pragma once

#include "Trainer.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QTemporaryDir>
#include <QTimer>
#include <memory>

// Both windows over a program folder of their own, the card's timer stopped so that
// ticks run only when a test asks for them. Mixed into a test object beside QObject,
// opened in its init() and closed in its cleanup().
class BothWindows
{
protected:
    // False when the folder could not be made; the windows are then not opened.
    bool OpenWindows()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        if (!m_dir->isValid())
            return false;
        TForm1::SetProgramDirOverride(m_dir->path());
        m_trainer = std::make_unique<Trainer>();
        m_form = &m_trainer->SettingsWindow();
        m_card = &m_trainer->Card();
        m_card->Timer1->stop();
        return true;
    }

    void CloseWindows()
    {
        m_trainer.reset();
        m_form = nullptr;
        m_card = nullptr;
        TForm1::SetProgramDirOverride(QString());
        m_dir.reset();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Trainer> m_trainer;
    TForm1 *m_form = nullptr;
    TForm2 *m_card = nullptr;
};
