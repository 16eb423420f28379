// The images engine's messages: each code with its French sentence. Pages
// translate them through the dictionary section of the images-to-pdf module.
#pragma once

#include "orvane/common/messages.h"

namespace orvane::images {

inline constexpr Message kImagesMessageList[] = {
    {"imagesRequestUnreadable", "La demande de traitement d'image est illisible."},
    {"imagesPictureTooLarge",
     "Image trop grande ({width} × {height} pixels) : réduisez-la à moins de 16 384 pixels de côté et "
     "40 millions de pixels."},
    {"imagesJpegUnreadable", "Cette image n'est pas un JPEG lisible."},
    {"imagesNoPage", "Aucune image à mettre en page."},
    {"imagesTooManyPages", "Trop d'images : un document compte au plus {max} pages."},
};

inline constexpr MessageTable kImagesMessages{"images-to-pdf", kImagesMessageList};

}  // namespace orvane::images
