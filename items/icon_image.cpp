#include "items/icon_image.h"

namespace tb {

void IconImage::Awake() {
    auto* img = GetComponent<Image>();
    auto* ui = scene().GetSystem<UiSystem>();
    if (!img || !ui || img->sprite) return;
    img->sprite = ui->Icon(desc);  // cached by the interface after the first copy
}

}  // namespace tb
