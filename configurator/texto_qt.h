// Q: the kit's UTF-8 text as Qt shows it.
#pragma once

#include <string>

#include <QString>

inline QString Q(const std::string& pTexto) { return QString::fromStdString(pTexto); }
