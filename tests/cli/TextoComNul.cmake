# A NUL ends the text the module reads. In every output mode the tool writes
# what it writes for the text cut at the NUL and exits as it does for that
# text, and standard error says where the NUL stands before what it says of
# the cut text (under --strict, the NUL is one of the reasons).
#
#   cmake -DPROGRAMA=<tool> -DENTRADA=<a text with a NUL> -DCORTADO=<the text up to it>
#         -DBYTE=<the NUL's offset> [-DPREFIXO="<command>"] -P TextoComNul.cmake
separate_arguments(prefixo UNIX_COMMAND "${PREFIXO}")
set(linha "qvconsulta: the text ends at a NUL at byte ${BYTE}: what follows is not read\n")
set(falhas)
foreach(modo "" --pretty --params --explain "--explain;--json" --strict)
  foreach(texto ENTRADA CORTADO)
    execute_process(COMMAND ${prefixo} ${PROGRAMA} ${modo} ${${texto}}
      OUTPUT_VARIABLE saida_${texto} ERROR_VARIABLE erro_${texto}
      RESULT_VARIABLE estado_${texto})
  endforeach()
  string(REPLACE "qvconsulta: strict: " "qvconsulta: strict: a NUL ends the text; " erro
    "${linha}${erro_CORTADO}")
  # --explain names the file where it places the findings.
  string(REPLACE "${ENTRADA}:" "${CORTADO}:" saida_ENTRADA "${saida_ENTRADA}")
  if(NOT saida_ENTRADA STREQUAL saida_CORTADO)
    list(APPEND falhas "'${modo}': standard output differs from the cut text's")
  endif()
  if(NOT estado_ENTRADA STREQUAL estado_CORTADO)
    list(APPEND falhas "'${modo}': exit status ${estado_ENTRADA}, the cut text's ${estado_CORTADO}")
  endif()
  if(NOT erro_ENTRADA STREQUAL erro)
    list(APPEND falhas "'${modo}': standard error is\n${erro_ENTRADA}expected\n${erro}")
  endif()
endforeach()
if(falhas)
  list(JOIN falhas "\n" relato)
  message(FATAL_ERROR "${relato}")
endif()
