#pragma once

namespace rendivo {

class ImageDecoding {
public:
    ImageDecoding() = delete;
};

} // namespace rendivo
