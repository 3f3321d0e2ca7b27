// What every dialog built from a template does as it opens: its size fixed, the
// stock variable-pitch font on every control, each push button reporting its id.
#pragma once

#include <functional>

class QDialog;

void setUpTemplateDialog(QDialog &dialog, const std::function<void(int id)> &pressed);
