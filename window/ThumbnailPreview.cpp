// The preview of the clicked segment's thumbnail.
#include "window/MainForm.h"

#include "frames/ThumbnailPath.h"

#include "toolkit/FileListBox.h"
#include "toolkit/Image.h"
#include "toolkit/JpegPicture.h"

#include <QPushButton>

namespace tavrel {

// An empty file name skips the search. When no thumbnail is found, the placeholder kept in nopic
// is shown. Every click enables Join.
void TMainForm::File001Click() {
    const std::string segment = File001->FileName();
    const std::string thumbnail = segment.empty() ? std::string() : FindThumbnail(segment);
    if (thumbnail.empty())
        Thumbnail->SetPicture(nopic->Picture());
    else
        Thumbnail->SetPicture(JpegPicture::LoadFromFile(thumbnail));
    JoinUp->setEnabled(true);
}

} // namespace tavrel
