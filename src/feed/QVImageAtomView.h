#pragma once
// One page of a post's pictures: the album picture of a post not yet sent, else the local copy,
// else the server's thumbnail through the image downloader. Each new picture cancels the
// download before it (so does the view's end), so a reused page never shows a late picture of
// an earlier post. A tap asks the screen to browse the post's pictures from this one. Main
// thread only.

#include <memory>

#include "BaseUI-Kit/QVImageView.h"

namespace quelto {

class QVMediaFile;
class QVPublishAtom;

class QVImageAtomView : public QVImageView {
public:
    explicit QVImageAtomView(CGRect frame = CGRectZero);

    void setImageFile(const std::shared_ptr<QVMediaFile>& media,
                      const std::shared_ptr<QVPublishAtom>& post);
    // Back to no picture and no post, as a new page, its download cancelled; the picture shown
    // stays until the next one is set.
    void forgetImageFile();
    void tapAction();

    const std::shared_ptr<QVPublishAtom>& atom() const { return atom_; }
    const std::shared_ptr<QVMediaFile>& mediaFile() const { return mediaFile_; }

private:
    std::shared_ptr<QVPublishAtom> atom_;
    std::shared_ptr<QVMediaFile> mediaFile_;
};

}  // namespace quelto
