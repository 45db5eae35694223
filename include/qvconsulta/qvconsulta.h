/// @file
/// The QvConsulta C++ API.
#ifndef QVCONSULTA_QVCONSULTA_H_
#define QVCONSULTA_QVCONSULTA_H_

#include "qvconsulta/Codificacao.h"
#include "qvconsulta/Diagnostico.h"
#include "qvconsulta/Formatacao.h"
#include "qvconsulta/ZebUtils.h"
#include "qvconsulta/uClassesCompartilhadas.h"
#include "qvconsulta/uConsulta.h"
#include "qvconsulta/versao.h"

#endif  // QVCONSULTA_QVCONSULTA_H_
