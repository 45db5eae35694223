{ The module seen from a Free Pascal program: QvConsulta.dll and the stand-in
  borlndmm.dll used through the shipped units only, with strings that Free
  Pascal's run-time makes, counts and releases itself.

    HospedeiroPascal GRUPO PASTA_GOLDEN

  runs one group of checks (the names in Grupos below) and exits with 0 when
  every check held, 1 when one failed, 2 on a wrong command line. The golden
  folder holds the <case>.json parameter texts and <case>.sql queries.

  Reference counts are read right before and right after each call: Free
  Pascal folds constant concatenations into constants and keeps a function's
  result temporaries alive to the end of the calling block, so every string
  measured here is made by a procedure of its own (TornarContado, LerUtf8). }
program HospedeiroPascal;

{$mode delphiunicode}

uses
  QvConsultaMM, QvConsulta, SysUtils, Classes;

const
  ArquivoBorlndmm = 'borlndmm.dll';
  ExcecaoNaoContinuavel = 1; { EXCEPTION_NONCONTINUABLE }

{ The stand-in's test controls (C convention; long is 32 bits on Windows). }
function BlocosVivos: Longint; cdecl;
  external ArquivoBorlndmm name 'borlndmm_standin_live_blocks';
function LiberacoesRecusadas: Longint; cdecl;
  external ArquivoBorlndmm name 'borlndmm_standin_refused_frees';
function PedidosAlocacao: Longint; cdecl;
  external ArquivoBorlndmm name 'borlndmm_standin_allocations';
procedure RecusarAlocacao(K: Longint; Persistente: Longint); cdecl;
  external ArquivoBorlndmm name 'borlndmm_standin_fail_allocation';

{ The export with one argument as a bare pointer, for blocks made by hand
  that no string variable may hold. }
procedure ChamarParamsBruto(var Result: UnicodeString; Params: Pointer); stdcall;
  external ModuloQvConsulta name 'DLLConsultaExecutivaGeral';
procedure ChamarResultBruto(var Result: Pointer; const Params: UnicodeString); stdcall;
  external ModuloQvConsulta name 'DLLConsultaExecutivaGeral';

type
  { The 32-bit string header, in front of the first character. }
  PCabecalho = ^TCabecalho;
  TCabecalho = packed record
    PaginaCodigo: Word;
    TamanhoElemento: Word;
    Contagem: Longint;
    Comprimento: Longint;
  end;

var
  Falhas: Integer = 0;
  PastaGolden: string;

function Cabecalho(Caracteres: Pointer): PCabecalho;
begin
  Result := PCabecalho(PByte(Caracteres) - SizeOf(TCabecalho));
end;

{ A const parameter takes no reference, so this reads the caller's count. }
function Contagem(const S: UnicodeString): Longint;
begin
  if Pointer(S) = nil then
    Result := 0
  else
    Result := Cabecalho(Pointer(S))^.Contagem;
end;

procedure Verificar(Condicao: Boolean; const Descricao: string);
begin
  if not Condicao then
  begin
    Inc(Falhas);
    Writeln('FAILED: ', Descricao);
  end;
end;

procedure VerificarIgual(Obtido, Esperado: Int64; const Descricao: string);
begin
  Verificar(Obtido = Esperado, Format('%s: %d, expected %d', [Descricao, Obtido, Esperado]));
end;

{ Where two texts part, for a readable failure. }
function Divergencia(const A, B: UnicodeString): string;
var
  I: Integer;
begin
  I := 1;
  while (I <= Length(A)) and (I <= Length(B)) and (A[I] = B[I]) do
    Inc(I);
  Result := Format('lengths %d and %d, first difference at code unit %d',
    [Length(A), Length(B), I]);
end;

{ Destino becomes a new block with count 1 holding Texto. }
procedure TornarContado(var Destino: UnicodeString; const Texto: UnicodeString);
begin
  Destino := '';
  SetLength(Destino, Length(Texto));
  if Texto <> '' then
    Move(Pointer(Texto)^, Pointer(Destino)^, Length(Texto) * SizeOf(WideChar));
end;

function LerBytes(const Arquivo: string): RawByteString;
var
  Arq: THandle;
  Tamanho: Int64;
begin
  Result := '';
  Arq := FileOpen(Arquivo, fmOpenRead or fmShareDenyWrite);
  if Arq = THandle(-1) then
    raise EInOutError.CreateFmt('cannot open %s', [Arquivo]);
  try
    Tamanho := FileSeek(Arq, Int64(0), fsFromEnd);
    if (Tamanho < 0) or (Tamanho > High(Integer)) or (FileSeek(Arq, Int64(0), fsFromBeginning) <> 0) then
      raise EInOutError.CreateFmt('cannot tell the size of %s', [Arquivo]);
    SetLength(Result, Tamanho);
    if (Tamanho > 0) and (FileRead(Arq, Pointer(Result)^, Tamanho) <> Tamanho) then
      raise EInOutError.CreateFmt('cannot read %s', [Arquivo]);
  finally
    FileClose(Arq);
  end;
end;

{ A UTF-8 file as a counted string of its own. }
procedure LerUtf8(const Arquivo: string; out Texto: UnicodeString);
begin
  TornarContado(Texto, UTF8Decode(LerBytes(Arquivo)));
end;

type
  { How a call passes its arguments: as the unit declares them, or one of
    them as a bare pointer to a block made by hand. }
  TForma = (fmUnidade, fmParamsBruto, fmResultBruto);

{ One call, with borlndmm refusing its Recusa-th allocation (none for 0):
  True when it raised the module's exception, whose message then comes back
  as a ShortString; False when it succeeded; a failed check when it raised
  anything else. Everything else the check allocates is released when this
  returns, so the caller can count borlndmm's blocks around it. }
function ChamadaFalhou(Forma: TForma; Recusa: Longint; var R: UnicodeString; var Bruto: Pointer;
  const Params: UnicodeString; out Mensagem: ShortString): Boolean;
var
  Texto: string;
begin
  Mensagem := '';
  Result := False;
  try
    RecusarAlocacao(Recusa, 0);
    case Forma of
      fmUnidade: DLLConsultaExecutivaGeral(R, Params);
      fmParamsBruto: ChamarParamsBruto(R, Bruto);
      fmResultBruto: ChamarResultBruto(Bruto, Params);
    end;
    RecusarAlocacao(0, 0);
  except
    on E: Exception do
    begin
      RecusarAlocacao(0, 0);
      Result := FalhaQvConsulta(E, Texto);
      Mensagem := ShortString(Texto);
      Verificar(Result, 'the failure is the module''s exception, not ' + E.ClassName + ': ' + E.Message);
      Verificar((E is EExternal) and
        (EExternal(E).ExceptionRecord^.ExceptionFlags and ExcecaoNaoContinuavel <> 0),
        'the module''s exception is non-continuable');
    end;
  end;
end;

{ QvConsultaMM on its own: each entry point of the memory manager reaches
  borlndmm with Free Pascal's meaning, and each refusal is reported as Free
  Pascal's own manager reports it. }
procedure TestarGerenciador;
var
  P, Q: PByte;
  Local: array[0..63] of Byte;
  Vivos, Pedidos, Recusadas, I: Longint;
  Intactos: Boolean;
  Classe: ShortString;
begin
  { GetMem, ReAllocMem up and to 0, FreeMem. }
  Vivos := BlocosVivos;
  GetMem(P, 100);
  VerificarIgual(BlocosVivos - Vivos, 1, 'GetMem: blocks added');
  FillChar(P^, 100, $5A);
  ReAllocMem(P, 1 shl 20);
  Intactos := True;
  for I := 0 to 99 do
    Intactos := Intactos and (P[I] = $5A);
  Verificar(Intactos, 'ReAllocMem keeps the contents');
  VerificarIgual(BlocosVivos - Vivos, 1, 'ReAllocMem: blocks added');
  ReAllocMem(P, 0);
  Verificar(P = nil, 'ReAllocMem to 0 leaves nil');
  VerificarIgual(BlocosVivos - Vivos, 0, 'ReAllocMem to 0 releases the block');
  ReAllocMem(P, 10);
  VerificarIgual(BlocosVivos - Vivos, 1, 'ReAllocMem of nil allocates');
  VerificarIgual(MemSize(P), 0, 'MemSize, which borlndmm cannot tell');
  FreeMem(P);
  VerificarIgual(BlocosVivos - Vivos, 0, 'FreeMem releases the block');

  { AllocMem zero-fills; GetMem(0) is a block, as with Free Pascal's own
    manager; FreeMem(nil) does nothing. }
  P := AllocMem(4096);
  Intactos := True;
  for I := 0 to 4095 do
    Intactos := Intactos and (P[I] = 0);
  Verificar(Intactos, 'AllocMem zero-fills');
  FreeMem(P);
  GetMem(P, 0);
  Verificar(P <> nil, 'GetMem(0) gives a block');
  FreeMem(P);
  Recusadas := LiberacoesRecusadas;
  FreeMem(nil);
  VerificarIgual(LiberacoesRecusadas - Recusadas, 0, 'FreeMem(nil) asks borlndmm nothing');
  VerificarIgual(BlocosVivos - Vivos, 0, 'blocks added by AllocMem and GetMem(0), after FreeMem');

  { A refused allocation or resize is EOutOfMemory, or nil when the program
    asked for it; a resize refused leaves the block as it was. Classe is a
    ShortString, so that no block holds it while blocks are counted. }
  Vivos := BlocosVivos;
  Classe := '';
  try
    RecusarAlocacao(1, 0);
    GetMem(P, 10);
  except
    on E: Exception do
      Classe := E.ClassName;
  end;
  RecusarAlocacao(0, 0);
  Vivos := BlocosVivos - Vivos;
  Verificar(Classe = 'EOutOfMemory', 'a refused GetMem raises EOutOfMemory, not "' + Classe + '"');
  VerificarIgual(Vivos, 0, 'a refused GetMem: blocks added');

  ReturnNilIfGrowHeapFails := True;
  RecusarAlocacao(1, 0);
  P := AllocMem(10);
  RecusarAlocacao(0, 0);
  ReturnNilIfGrowHeapFails := False;
  Verificar(P = nil, 'a refused AllocMem with ReturnNilIfGrowHeapFails gives nil');

  GetMem(P, 16);
  FillChar(P^, 16, $A5);
  Q := P;
  Vivos := BlocosVivos;
  Classe := '';
  try
    RecusarAlocacao(1, 0);
    ReAllocMem(P, 1 shl 20);
  except
    on E: Exception do
      Classe := E.ClassName;
  end;
  RecusarAlocacao(0, 0);
  Vivos := BlocosVivos - Vivos;
  Verificar(Classe = 'EOutOfMemory', 'a refused ReAllocMem raises EOutOfMemory, not "' + Classe + '"');
  Verificar((P = Q) and (P[15] = $A5), 'a refused ReAllocMem leaves the block');
  VerificarIgual(Vivos, 0, 'a refused ReAllocMem: blocks added');

  { A size borlndmm's 32-bit argument cannot carry is refused without asking
    it (ReturnNilIfGrowHeapFails: the exception would allocate). }
  ReturnNilIfGrowHeapFails := True;
  Pedidos := PedidosAlocacao;
  Q := P;
  GetMem(P, PtrUInt(High(Longint)) + 1);
  Verificar(P = nil, 'GetMem above 2^31 - 1 gives nil');
  Verificar(ReAllocMem(Q, PtrUInt(High(Longint)) + 1) = nil, 'ReAllocMem above 2^31 - 1 gives nil');
  Pedidos := PedidosAlocacao - Pedidos;
  ReturnNilIfGrowHeapFails := False;
  VerificarIgual(Pedidos, 0, 'above 2^31 - 1: requests to borlndmm');
  Verificar(Q[15] = $A5, 'ReAllocMem above 2^31 - 1 leaves the block');
  FreeMem(Q);

  { A pointer borlndmm did not hand out: refused, EInvalidPointer. }
  FillChar(Local, SizeOf(Local), 0);
  Vivos := BlocosVivos;
  Recusadas := LiberacoesRecusadas;
  Classe := '';
  try
    FreeMem(@Local[32]);
  except
    on E: Exception do
      Classe := E.ClassName;
  end;
  Recusadas := LiberacoesRecusadas - Recusadas;
  Vivos := BlocosVivos - Vivos;
  Verificar(Classe = 'EInvalidPointer', 'a refused FreeMem raises EInvalidPointer, not "' + Classe + '"');
  VerificarIgual(Recusadas, 1, 'a refused FreeMem reaches borlndmm');
  VerificarIgual(Vivos, 0, 'a refused FreeMem: blocks added');
end;

{ Params as a constant (count -1) and as a counted string (count 1): the
  text reaches the query unchanged, non-ASCII text and a surrogate pair among
  it, and the call leaves Params with its count. An empty Params composes the
  default query. }
procedure TestarParametros;
const
  Inicio = '{"ConsiderarRevenda": 0, "EmpresaPadrao": 1, "RevendaPadrao": 1, ' +
    '"VendasInternas": true, "Separa_Val_Industrializacao": false, "nf_honda": false, ' +
    '"Nao_Subtrair_Franquia": false, "SomarPCC_Servicos": false, "VendaDireta": true, ' +
    '"OutrosServicos": true, "OutrosServicosDevolucao": false, "Transacoes": "21", ' +
    '"BancoDados": "ORACLE", "DeducoesVeiculos": "0", "Periodo": "''';
  Fim = '''"}';
  Marca = 'MARCA_DO_PERIODO';
  { Acentos and a surrogate pair (U+1D11E), written as code units so that
    the source's encoding cannot change them. }
  Acentos = 'A'#$00E7#$00E3'o '#$00C9'poca';
  Par = #$D834#$DD1E;
type
  TCaso = record
    Nome: string;
    Params: UnicodeString;
    NoSql: UnicodeString;
  end;
const
  ParamsMarca: UnicodeString = Inicio + Marca + Fim;
  Casos: array[0..3] of TCaso = (
    (Nome: 'ASCII'; Params: Inicio + '2024-03-01' + Fim; NoSql: '2024-03-01'),
    (Nome: 'accents'; Params: Inicio + Acentos + Fim; NoSql: Acentos),
    (Nome: 'surrogate pair'; Params: Inicio + 'clef ' + Par + ' x' + Fim; NoSql: 'clef ' + Par + ' x'),
    (Nome: 'escaped surrogate pair'; Params: Inicio + '\ud834\udd1e' + Fim; NoSql: Par));
var
  Modelo, R, Contado, Esperado, Padrao: UnicodeString;
  I, Antes, Depois: Integer;
  Constante: Boolean;
begin
  DLLConsultaExecutivaGeral(Modelo, ParamsMarca);
  Verificar(Pos(Marca, Modelo) > 0, 'the period reaches the query');

  for I := Low(Casos) to High(Casos) do
    for Constante := True downto False do
    begin
      Esperado := UnicodeStringReplace(Modelo, Marca, Casos[I].NoSql, [rfReplaceAll]);
      R := '';
      if Constante then
      begin
        Antes := Contagem(Casos[I].Params);
        DLLConsultaExecutivaGeral(R, Casos[I].Params);
        Depois := Contagem(Casos[I].Params);
        VerificarIgual(Antes, -1, Casos[I].Nome + ': the constant Params has count');
      end
      else
      begin
        TornarContado(Contado, Casos[I].Params);
        Antes := Contagem(Contado);
        DLLConsultaExecutivaGeral(R, Contado);
        Depois := Contagem(Contado);
        VerificarIgual(Antes, 1, Casos[I].Nome + ': the counted Params has count');
        Verificar(Contado = Casos[I].Params, Casos[I].Nome + ': Params keeps its text');
      end;
      VerificarIgual(Depois, Antes, Format('%s (constant %s): Params count after the call',
        [Casos[I].Nome, BoolToStr(Constante, True)]));
      Verificar(R = Esperado, Format('%s (constant %s): the query carries the text as given; %s',
        [Casos[I].Nome, BoolToStr(Constante, True), Divergencia(R, Esperado)]));
    end;

  // The empty string is nil: no text at all, so every field at its default.
  DLLConsultaExecutivaGeral(Padrao, '{}');
  R := '';
  DLLConsultaExecutivaGeral(R, '');
  Verificar((R <> '') and (R = Padrao), 'an empty Params composes the query of "{}"; ' +
    Divergencia(R, Padrao));
end;

{ Every golden parameter text, read from its UTF-8 file, composes its golden
  query byte for byte. }
procedure TestarGolden;
var
  Busca: TUnicodeSearchRec;
  Nomes: array of string;
  Nome, Sql: string;
  Params, R: UnicodeString;
  Esperado, Obtido: RawByteString;
  I: Integer;
begin
  Nomes := nil;
  if FindFirst(PastaGolden + '*.json', faAnyFile, Busca) = 0 then
  begin
    repeat
      SetLength(Nomes, Length(Nomes) + 1);
      Nomes[High(Nomes)] := Busca.Name;
    until FindNext(Busca) <> 0;
    FindClose(Busca);
  end;
  Verificar(Length(Nomes) > 0, 'golden cases in ' + PastaGolden);
  for I := 0 to High(Nomes) do
  begin
    Nome := Nomes[I];
    Sql := ChangeFileExt(PastaGolden + Nome, '.sql');
    Verificar(FileExists(Sql), Nome + ': no ' + Sql);
    if not FileExists(Sql) then
      Continue;
    LerUtf8(PastaGolden + Nome, Params);
    DLLConsultaExecutivaGeral(R, Params);
    Obtido := UTF8Encode(R);
    Esperado := LerBytes(Sql);
    Verificar((Length(Obtido) = Length(Esperado)) and
      CompareMem(Pointer(Obtido), Pointer(Esperado), Length(Esperado)),
      Nome + ': the query differs from ' + Sql + '; ' +
      Divergencia(R, UTF8Decode(Esperado)));
    Writeln(Nome, ': ', Length(Obtido), ' bytes');
  end;
end;

{ One Result variable reused: its old value loses one reference, and is freed
  when that was the last; a constant is neither counted nor freed. The new
  value is a block of its own with count 1. }
procedure TestarResultado;
const
  TextoAntigo = 'the old value';
var
  Params, Esperado, R, Copia: UnicodeString;
  Antigo: Pointer;
  Vivos, Recusadas, ContagemCopia: Longint;
begin
  LerUtf8(PastaGolden + 'mensal.json', Params);
  LerUtf8(PastaGolden + 'mensal.sql', Esperado);

  { Shared: the other holder keeps the text, with one reference less. }
  TornarContado(R, TextoAntigo);
  Copia := R;
  Antigo := Pointer(R);
  VerificarIgual(Contagem(R), 2, 'shared old value: count before the call');
  Vivos := BlocosVivos;
  DLLConsultaExecutivaGeral(R, Params);
  Vivos := BlocosVivos - Vivos;
  ContagemCopia := Contagem(Copia);
  VerificarIgual(ContagemCopia, 1, 'shared old value: count after the call');
  Verificar((Pointer(Copia) = Antigo) and (Copia = TextoAntigo), 'shared old value keeps its text');
  VerificarIgual(Vivos, 1, 'shared old value: blocks added by the call (the new one)');
  Verificar(R = Esperado, 'shared old value: the result; ' + Divergencia(R, Esperado));
  VerificarIgual(Contagem(R), 1, 'the result''s count');
  VerificarIgual(Cabecalho(Pointer(R))^.PaginaCodigo, 1200, 'the result''s code page');
  VerificarIgual(Cabecalho(Pointer(R))^.TamanhoElemento, 2, 'the result''s element size');
  VerificarIgual(Cabecalho(Pointer(R))^.Comprimento, Length(Esperado), 'the result''s length');
  VerificarIgual(Ord(PWideChar(Pointer(R))[Length(R)]), 0, 'the code unit after the result');

  { Alone: freed by the call. }
  Copia := '';
  TornarContado(R, TextoAntigo);
  Antigo := Pointer(R);
  Vivos := BlocosVivos;
  DLLConsultaExecutivaGeral(R, Params);
  Vivos := BlocosVivos - Vivos;
  VerificarIgual(Vivos, 0, 'old value alone: blocks added by the call (one new, the old freed)');
  Verificar((Pointer(R) <> Antigo) and (R = Esperado), 'old value alone: the result');

  { A constant: kept, not freed. }
  R := TextoAntigo;
  Antigo := Pointer(R);
  VerificarIgual(Contagem(R), -1, 'Result holding a constant: count before the call');
  Vivos := BlocosVivos;
  Recusadas := LiberacoesRecusadas;
  DLLConsultaExecutivaGeral(R, Params);
  Vivos := BlocosVivos - Vivos;
  Recusadas := LiberacoesRecusadas - Recusadas;
  VerificarIgual(Vivos, 1, 'Result holding a constant: blocks added by the call');
  VerificarIgual(Recusadas, 0, 'Result holding a constant: frees refused by borlndmm');
  VerificarIgual(Cabecalho(Antigo)^.Contagem, -1, 'the constant''s count after the call');
  Verificar(UnicodeString(PWideChar(Antigo)) = TextoAntigo, 'the constant keeps its text');
  Verificar(R = Esperado, 'Result holding a constant: the result');
end;

{ 10^5 calls on one Result and one counted Params: borlndmm's live blocks
  are where they started, Params has its one reference. }
procedure TestarChamadas;
const
  Chamadas = 100000;
var
  Params, Esperado, R: UnicodeString;
  I, Vivos, Recusadas: Longint;
begin
  LerUtf8(PastaGolden + 'mensal.json', Params);
  LerUtf8(PastaGolden + 'mensal.sql', Esperado);
  DLLConsultaExecutivaGeral(R, Params);
  Vivos := BlocosVivos;
  Recusadas := LiberacoesRecusadas;
  for I := 1 to Chamadas do
    DLLConsultaExecutivaGeral(R, Params);
  VerificarIgual(BlocosVivos - Vivos, 0, 'live blocks after 10^5 calls, less before');
  VerificarIgual(LiberacoesRecusadas - Recusadas, 0, 'frees refused by borlndmm');
  VerificarIgual(Contagem(Params), 1, 'Params count after 10^5 calls');
  VerificarIgual(Contagem(R), 1, 'Result count after 10^5 calls');
  Verificar(R = Esperado, 'the last result; ' + Divergencia(R, Esperado));
end;

{ borlndmm refuses the k-th allocation from the call's start, for k = 1, 2,
  ... until the call needs fewer: each refusal is caught as the documented
  exception, with its message read through the unit, Result unchanged and
  nothing left allocated. }
procedure TestarFalha;
var
  Params, Esperado, R: UnicodeString;
  Antigo, Nenhum: Pointer;
  Mensagem: ShortString;
  K, Vivos, Recusas: Integer;
  Falhou: Boolean;
begin
  LerUtf8(PastaGolden + 'mensal.json', Params);
  LerUtf8(PastaGolden + 'mensal.sql', Esperado);
  TornarContado(R, 'the old value');
  Nenhum := nil;
  Recusas := 0;
  for K := 1 to 100 do
  begin
    Antigo := Pointer(R);
    Vivos := BlocosVivos;
    Falhou := ChamadaFalhou(fmUnidade, K, R, Nenhum, Params, Mensagem);
    Vivos := BlocosVivos - Vivos;
    if not Falhou then
      Break;
    Inc(Recusas);
    Verificar(Mensagem = 'Out of memory', Format('refusal %d: the message is "%s"', [K, Mensagem]));
    VerificarIgual(Vivos, 0, Format('refusal %d: blocks left behind', [K]));
    Verificar((Pointer(R) = Antigo) and (R = 'the old value') and (Contagem(R) = 1),
      Format('refusal %d: Result keeps its old value', [K]));
  end;
  Verificar(Recusas > 0, 'a refused allocation made the call fail');
  Verificar(R = Esperado, Format('after %d refusals the call composes the query; %s',
    [Recusas, Divergencia(R, Esperado)]));
  VerificarIgual(Contagem(Params), 1, 'Params count after the refusals');
end;

{ A Params or old Result whose header is damaged is rejected before anything
  is counted, allocated or stored: the block, Result and borlndmm's blocks
  stay as they were. }
procedure TestarCabecalhos;
type
  TCaso = record
    Forma: TForma;
    TamanhoElemento: Word;
    Contagem: Longint;
    Comprimento: Longint;
    Mensagem: ShortString;
  end;
const
  Texto = 'abc';
  Casos: array[0..5] of TCaso = (
    (Forma: fmParamsBruto; TamanhoElemento: 1; Contagem: 1; Comprimento: 3;
     Mensagem: 'Invalid argument: Params has element size 1, not 2'),
    (Forma: fmParamsBruto; TamanhoElemento: 2; Contagem: 1; Comprimento: -1;
     Mensagem: 'Invalid argument: Params has a negative length (-1)'),
    (Forma: fmParamsBruto; TamanhoElemento: 2; Contagem: 0; Comprimento: 3;
     Mensagem: 'Invalid argument: Params has reference count 0, neither -1 nor positive'),
    (Forma: fmResultBruto; TamanhoElemento: 1; Contagem: 1; Comprimento: 3;
     Mensagem: 'Invalid argument: Result has element size 1, not 2'),
    (Forma: fmResultBruto; TamanhoElemento: 2; Contagem: 1; Comprimento: -5;
     Mensagem: 'Invalid argument: Result has a negative length (-5)'),
    (Forma: fmResultBruto; TamanhoElemento: 2; Contagem: -2; Comprimento: 3;
     Mensagem: 'Invalid argument: Result has reference count -2, neither -1 nor positive'));
var
  Bloco: PByte;
  Caracteres, Bruto: Pointer;
  R: UnicodeString;
  Danificado: TCabecalho;
  Mensagem: ShortString;
  I, Vivos: Integer;
  Falhou: Boolean;
begin
  GetMem(Bloco, SizeOf(TCabecalho) + (Length(Texto) + 1) * SizeOf(WideChar));
  try
    Caracteres := Bloco + SizeOf(TCabecalho);
    Move(PWideChar(Texto)^, Caracteres^, (Length(Texto) + 1) * SizeOf(WideChar));
    for I := Low(Casos) to High(Casos) do
    begin
      Danificado.PaginaCodigo := 1200;
      Danificado.TamanhoElemento := Casos[I].TamanhoElemento;
      Danificado.Contagem := Casos[I].Contagem;
      Danificado.Comprimento := Casos[I].Comprimento;
      PCabecalho(Bloco)^ := Danificado;
      TornarContado(R, 'the old value');
      Bruto := Caracteres;
      Vivos := BlocosVivos;
      Falhou := ChamadaFalhou(Casos[I].Forma, 0, R, Bruto, '{}', Mensagem);
      Vivos := BlocosVivos - Vivos;
      Verificar(Falhou and (Mensagem = Casos[I].Mensagem),
        Format('case %d: "%s", expected "%s"', [I, Mensagem, Casos[I].Mensagem]));
      VerificarIgual(Vivos, 0, Format('case %d: blocks left behind', [I]));
      Verificar(CompareMem(Bloco, @Danificado, SizeOf(Danificado)),
        Format('case %d: the damaged header changed', [I]));
      Verificar(Bruto = Caracteres, Format('case %d: the bare pointer was replaced', [I]));
      Verificar((R = 'the old value') and (Contagem(R) = 1), Format('case %d: Result keeps its value', [I]));
    end;
  finally
    FreeMem(Bloco);
  end;
end;

type
  { One of the threads: its own Result, the shared Params. }
  TChamador = class(TThread)
  private
    FParams: ^UnicodeString;
    FEsperado: ^UnicodeString;
    FResultado: UnicodeString;
    FIguais: Integer;
  protected
    procedure Execute; override;
  end;

const
  ChamadasPorThread = 2000;

procedure TChamador.Execute;
var
  I: Integer;
begin
  for I := 1 to ChamadasPorThread do
  begin
    DLLConsultaExecutivaGeral(FResultado, FParams^);
    if FResultado = FEsperado^ then
      Inc(FIguais);
  end;
end;

{ 8 threads call at once, each with its own Result, all with one counted
  Params: every result is the query, Params ends with its one reference and
  nothing is left allocated. }
procedure TestarThreads;
const
  Threads = 8;
var
  Params, Esperado: UnicodeString;
  Chamadores: array[1..Threads] of TChamador;
  Iguais, Contagens: array[1..Threads] of Integer;
  Excecoes: array[1..Threads] of Boolean;
  I, Vivos: Integer;
begin
  LerUtf8(PastaGolden + 'mensal.json', Params);
  LerUtf8(PastaGolden + 'mensal.sql', Esperado);
  Vivos := BlocosVivos;
  for I := 1 to Threads do
  begin
    Chamadores[I] := TChamador.Create(True);
    Chamadores[I].FParams := @Params;
    Chamadores[I].FEsperado := @Esperado;
  end;
  for I := 1 to Threads do
    Chamadores[I].Start;
  for I := 1 to Threads do
  begin
    Chamadores[I].WaitFor;
    Excecoes[I] := Chamadores[I].FatalException <> nil;
    Iguais[I] := Chamadores[I].FIguais;
    Contagens[I] := Contagem(Chamadores[I].FResultado);
    Chamadores[I].Free;
  end;
  Vivos := BlocosVivos - Vivos;
  for I := 1 to Threads do
  begin
    Verificar(not Excecoes[I], Format('thread %d ended in an exception', [I]));
    VerificarIgual(Iguais[I], ChamadasPorThread, Format('thread %d: results equal to the query', [I]));
    VerificarIgual(Contagens[I], 1, Format('thread %d: its Result''s count', [I]));
  end;
  VerificarIgual(Contagem(Params), 1, 'the shared Params count after the threads');
  VerificarIgual(Vivos, 0, 'live blocks after the threads, less before');
end;

type
  TGrupo = record
    Nome: string;
    Executar: procedure;
  end;

const
  Grupos: array[0..7] of TGrupo = (
    (Nome: 'Gerenciador'; Executar: @TestarGerenciador),
    (Nome: 'Parametros'; Executar: @TestarParametros),
    (Nome: 'Golden'; Executar: @TestarGolden),
    (Nome: 'Resultado'; Executar: @TestarResultado),
    (Nome: 'Chamadas'; Executar: @TestarChamadas),
    (Nome: 'Falha'; Executar: @TestarFalha),
    (Nome: 'Cabecalhos'; Executar: @TestarCabecalhos),
    (Nome: 'Threads'; Executar: @TestarThreads));

var
  I: Integer;
  Grupo: string;
begin
  if ParamCount <> 2 then
  begin
    Writeln(StdErr, 'usage: HospedeiroPascal GROUP GOLDEN_FOLDER');
    Halt(2);
  end;
  Grupo := ParamStr(1);
  PastaGolden := IncludeTrailingPathDelimiter(ParamStr(2));
  for I := Low(Grupos) to High(Grupos) do
    if Grupos[I].Nome = Grupo then
    begin
      Grupos[I].Executar();
      if Falhas > 0 then
      begin
        Writeln(Grupo, ': ', Falhas, ' checks failed');
        Halt(1);
      end;
      Writeln(Grupo, ': every check held');
      Halt(0);
    end;
  Writeln(StdErr, 'unknown group ', Grupo);
  Halt(2);
end.
