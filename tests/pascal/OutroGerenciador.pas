{ A program whose heap another memory manager (cmem) took before
  QvConsultaMM: it must stop at QvConsultaMM's initialization, before its
  own code runs. }
program OutroGerenciador;

{$mode delphiunicode}

uses
  cmem, QvConsultaMM;

begin
  Writeln('the program ran');
end.
