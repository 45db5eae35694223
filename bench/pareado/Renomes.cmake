# The names each build of the paired driver takes for its own, so that the two
# builds link into one program: the library's namespace, RapidJSON's (its
# inline functions expand the library's assertion macro) and the export's C
# name. Both the builds themselves (Construir.cmake) and their adapters
# (CMakeLists.txt) are compiled with them.
function(qvconsulta_pareado_renomes variante saida)
  set(${saida}
    qvconsulta=qvconsulta_${variante}
    rapidjson=rapidjson_${variante}
    DLLConsultaExecutivaGeral=DLLConsultaExecutivaGeral_${variante}
    PARENT_SCOPE)
endfunction()
