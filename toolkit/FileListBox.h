#pragma once

#include <QColor>
#include <QListWidget>

#include <functional>
#include <string>
#include <vector>

namespace tavrel {

// The order of listed names: letter case ignored, byte order breaking ties so that the
// order is total.
bool ListedBefore(const std::string& a, const std::string& b);

// The segment list: the files of one folder whose names match a mask (letter case
// ignored), sorted without regard to case, hidden files and folders left out. Extended
// selection with a current entry. Names are byte strings in the file system's encoding.
class FileListBox final : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    void SetMask(const std::string& mask);
    const std::string& Mask() const { return mask_; }

    // Reads `folder` and makes it the working directory. Throws EInOutError and then
    // keeps the previous folder and listing.
    void SetDirectory(const std::string& folder);
    const std::string& Directory() const { return directory_; }

    int Count() const;
    // An index outside the list throws std::out_of_range ("List index out of bounds (i)").
    std::string Item(int index) const;
    std::vector<std::string> Items() const;
    std::vector<bool> SelectedFlags() const;
    // Program changes of the selection raise no click event.
    void SetSelected(int index, bool selected);
    void ClearSelection();

    // Folder, separator (left out when the folder ends in one) and the current entry's
    // name, when there is a current entry and it is selected; otherwise empty.
    std::string FileName() const;

    // Raised for every selection change the user makes, never for the program's.
    std::function<void()> OnClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ReadFolder(const std::string& folder);
    void UserChangedSelection();
    QListWidgetItem* At(int index) const;

    std::string mask_ = "*";
    std::string directory_;
    // The listed names as bytes, in list order; the items show them decoded.
    std::vector<std::string> names_;
    bool pressed_ = false;
};

} // namespace tavrel
