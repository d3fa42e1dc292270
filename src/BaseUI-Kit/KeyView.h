#pragma once
// One box of a four-digit code: a lock while its digit is empty, else the digit over a short
// underline. Everything it draws is white, so it stands on a coloured background.
//
// The box observes its own digit: a change made on any thread is drawn on the main queue
// shortly after, holding the box weakly, so a box gone meanwhile draws nothing. The observation
// ends before the box does.

#include <cstdint>
#include <memory>

#include "BaseUI-Kit/QVBaseView.h"
#include "foundation/KVOController.h"
#include "foundation/Observable.h"

namespace quelto {

class QVImageView;
class UILabel;

class KeyView : public QVBaseView {
public:
    static constexpr std::int32_t kEmptyKey = -1;
    static constexpr double kDigitFontSize = 25;
    static constexpr double kLineInset = 5;
    static constexpr double kLineHeight = 2;

    explicit KeyView(CGRect frame);
    ~KeyView() override;

    // 0 to 9, or kEmptyKey.
    std::int32_t keyValue() const { return keyValue_.get(); }
    void setKeyValue(std::int32_t value) { keyValue_.set(value); }

    // Shows the state of the digit now.
    void updateUI();

    QVImageView* imageView() const { return imageView_.get(); }
    UILabel* numLable() const { return numLable_.get(); }
    UIView* spLineView() const { return spLineView_.get(); }

private:
    void setupUI();
    void setupKVO();

    std::shared_ptr<QVImageView> imageView_;
    std::shared_ptr<UILabel> numLable_;
    std::shared_ptr<QVBaseView> spLineView_;
    std::unique_ptr<KVOController> kvoController_;
    Observable<std::int32_t> keyValue_{kEmptyKey};
};

}  // namespace quelto
