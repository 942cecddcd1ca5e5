#include "app/screens/send_screen/camera.h"

// Builds without a camera stack: the scanner reads codes from pictures only.
Camera* Camera::open(QObject*, QString* problem) {
    *problem = QStringLiteral("Камера недоступна — выберите изображение из буфера обмена или файла");
    return nullptr;
}
