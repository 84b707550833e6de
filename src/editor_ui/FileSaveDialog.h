#pragma once

#include "editor/SaveDialogService.h"

#include <QPointer>
#include <QWidget>

namespace rendivo {

// The application's save dialog: a modal file dialog over `parent`.
class FileSaveDialog final : public SaveDialogService {
public:
    explicit FileSaveDialog(QWidget* parent = nullptr) : m_parent(parent) {}
    std::optional<QString> chooseSaveFile(const SaveDialogRequest& request) override;

private:
    QPointer<QWidget> m_parent;
};

}  // namespace rendivo
