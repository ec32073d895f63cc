// Creation of animated pictures from their skin.ini lines.
#include "skinning/animated_picture.h"
#include "skinning/skin_control_kinds.h"
#include "skinning/skin_load.h"
#include "skinning/skin_panel.h"

namespace nw {

void CreateAnimated(SkinLoad &load, const std::string &text) {
    AnimatedLine line = ReadAnimatedLine(text);
    CSkinPanel *panel = load.Panel(line.panel);
    if (panel == nullptr) return;
    // Placed at (x, y) on its panel and sized to its picture; no shape.
    const QRect skinRect = BoundedRect(line.x, line.y, 0, 0);
    QRect at = load.Place(*panel, skinRect, ShapeToken{});
    auto animation = std::make_shared<GifAnimation>();
    animation->Load(load.PicturePath(line.gif));
    CAnimatedPicture *picture =
        CAnimatedPicture::Make(&load.dialog(), load.NextControlId(), std::move(animation), at.x(), at.y());
    picture->panel = panel;
    picture->name = line.name;
    picture->skinName = line.name;
    // What the dialog would show there lies under the picture's clear pixels.
    SkinLoad::Looks looks = load.LooksOf(*panel, skinRect);
    if (!looks.main.isNull() && !picture->size().isEmpty()) {
        picture->SetBackdrop(looks.main.copy(QRect(looks.rect.topLeft(), picture->size())));
    }
    load.Add(picture);
}

}  // namespace nw
