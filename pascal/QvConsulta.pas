{ QvConsulta: the import unit of QvConsulta.dll, for Delphi and Free Pascal
  programs.

    uses QvConsultaMM, QvConsulta, SysUtils;  // Free Pascal
    uses ShareMem, QvConsulta, SysUtils;      // Delphi
    ...
    DLLConsultaExecutivaGeral(Sql, Parametros);

  The module and the program share one heap, borlndmm.dll: a Delphi program
  lists ShareMem first in its uses clause, a Free Pascal program QvConsultaMM.
  QvConsulta.dll and borlndmm.dll sit beside the executable; both are
  load-time imports, so the program does not start where either is missing.

  Targets: 32-bit Windows (Delphi and Free Pascal) and 64-bit Windows
  (Delphi); QvConsultaAlvo.inc, included here, refuses the others, 64-bit Free
  Pascal among them, whose strings the 64-bit QvConsulta.dll cannot read. }
unit QvConsulta;

{$ifdef FPC}
  {$mode delphiunicode}
{$endif}
{$I QvConsultaAlvo.inc}

interface

uses
  SysUtils;

const
  { The file the export is imported from. }
  ModuloQvConsulta = 'QvConsulta.dll';

  { The code of the structured exception a failed call raises (a customer
    code, severity error, "QVC" in its low bytes). It is non-continuable, and
    its record carries two parameters: ExceptionInformation[0] is the address
    of the message, ASCII text ending in NUL that stays valid on the calling
    thread until that thread's next call of the module (and no longer than
    the module stays loaded), and ExceptionInformation[1] is its length in
    bytes. SysUtils delivers it as
    EExternalException; FalhaQvConsulta reads it. }
  CodigoFalhaQvConsulta = Cardinal($E0515643);

{ Composes the SQL text of the executive general sales query.

  Params is the JSON parameter text; it is read, never changed, and the call
  keeps no reference to it once it returns. Result receives the query with one
  reference, owned by the variable; its old value loses one reference (a
  constant string is never counted or freed). Calls may come from any thread
  at once, sharing Params or not, each with a Result of its own.

  The text of Params never makes a call fail: a member that does not convert
  leaves fields at their defaults. A call fails when memory runs out, when
  borlndmm refuses a block, and when Params or the old value of Result is no
  string variable (a damaged header: element size other than 2, negative
  length, reference count 0 or below -1). It then raises the structured
  exception CodigoFalhaQvConsulta, with nothing the call allocated left behind
  and Result holding its old value.

  stdcall: arguments on the stack, removed by the function; the 64-bit
  Windows convention on 64-bit Delphi, where stdcall has no effect. Both
  arguments are passed as the strings' own pointers. }
procedure DLLConsultaExecutivaGeral(var Result: UnicodeString; const Params: UnicodeString);
  stdcall; external ModuloQvConsulta name 'DLLConsultaExecutivaGeral';

{ True when E is the failure of a call of DLLConsultaExecutivaGeral; Mensagem
  then receives what failed ("Out of memory", "Invalid argument: Params has a
  negative length (-1)", ...), empty only if the exception record carries no
  message. False, and Mensagem empty, for any other exception. Call it inside
  the except block that caught E:

    try
      DLLConsultaExecutivaGeral(Sql, Parametros);
    except
      on E: EExternal do
        if FalhaQvConsulta(E, Mensagem) then
          Writeln(ErrOutput, 'QvConsulta: ', Mensagem)
        else
          raise;
    end; }
function FalhaQvConsulta(E: Exception; out Mensagem: string): Boolean;

implementation

function FalhaQvConsulta(E: Exception; out Mensagem: string): Boolean;
var
  Texto: PAnsiChar;
  Tamanho: NativeUInt;
  Bytes: AnsiString;
begin
  Mensagem := '';
  Result := False;
  if not (E is EExternal) then
    Exit;
  Texto := nil;
  Tamanho := 0;
  with EExternal(E).ExceptionRecord^ do
  begin
    if ExceptionCode <> CodigoFalhaQvConsulta then
      Exit;
    if NumberParameters >= 2 then
    begin
      Texto := PAnsiChar(ExceptionInformation[0]);
      Tamanho := NativeUInt(ExceptionInformation[1]);
    end;
  end;
  Result := True;
  if (Texto <> nil) and (Tamanho <= NativeUInt(High(Integer))) then
  begin
    SetString(Bytes, Texto, Integer(Tamanho));
    Mensagem := string(Bytes);
  end;
end;

end.
