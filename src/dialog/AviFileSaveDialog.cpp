/*
 * Offers the video and audio formats from the startup tables as two lists and writes the chosen
 * names back on OK.
 */
#include "dialog/AviFileSaveDialog.h"

#include "dialog/DialogItemComboBox.h"
#include "system/StartupTables.h"

namespace Dialog {

bool AviFileSaveDialog::show(QWidget* owner, std::u16string& video, std::u16string& audio)
{
    DialogItemListBox* videoRow = addListBox(u"Video", 0);
    for (const std::u16string& choice : System::StartupTables::aviVideoFormatNames)
        videoRow->addItem(choice);
    DialogItemListBox* audioRow = addListBox(u"Audio", 0);
    for (const std::u16string& choice : System::StartupTables::aviAudioFormatNames)
        audioRow->addItem(choice);
    // The lists are filled first so that the current names can be found in them.
    videoRow->select(video);
    audioRow->select(audio);
    if (!create(0, owner))
        return false;
    // selected is used directly as an index, so it must lie within choices.
    video = videoRow->choices[size_t(videoRow->selected)];
    audio = audioRow->choices[size_t(audioRow->selected)];
    return true;
}

} // namespace Dialog
