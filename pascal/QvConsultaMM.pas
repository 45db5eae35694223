(* QvConsultaMM: the shared memory manager borlndmm.dll as the memory manager of
  a 32-bit Windows Free Pascal program; what the ShareMem unit is to a Delphi
  program.

  QvConsulta.dll allocates the strings it returns from borlndmm.dll and
  releases the program's strings into it, so the program must allocate its
  strings there too. List this unit first in the program's uses clause, before
  every unit that allocates memory in its initialization:

    program Relatorio;
    {$mode delphiunicode}
    uses QvConsultaMM, QvConsulta, SysUtils;

  From the initialization of this unit on, every GetMem, FreeMem, AllocMem and
  ReAllocMem of the program, those behind its strings, dynamic arrays and
  objects among them, goes to borlndmm.dll, which may be called from any
  thread. The unit stays installed until the process ends, since the run-time
  releases blocks up to its last step. borlndmm.dll is a load-time import: the
  program does not start where it is missing.

  Failures follow Free Pascal's own memory manager: a refused allocation is
  run-time error 203 (EOutOfMemory with SysUtils), or nil when the program set
  ReturnNilIfGrowHeapFails; a block borlndmm refuses to release is run-time
  error 204 (EInvalidPointer). A program whose memory manager was already
  replaced (by heaptrc, -gh, or cmem listed before this unit) stops here with
  run-time error 204, since blocks of two heaps would then be released into
  the wrong one.

  Delphi programs list Delphi's ShareMem unit instead; this unit does not
  compile there, nor for any target other than 32-bit Windows
  (QvConsultaAlvo.inc). *)
unit QvConsultaMM;

{$ifndef FPC}
  {$message fatal 'QvConsultaMM is for Free Pascal programs: a Delphi program lists ShareMem first in its uses clause'}
{$endif}
{$mode objfpc}
{$I QvConsultaAlvo.inc}

interface

implementation

const
  ArquivoBorlndmm = 'borlndmm.dll';

{ borlndmm's entry points, under their own names and with Delphi's register
  convention (EAX, EDX, ECX; result in EAX), which is also Free Pascal's on
  i386. Sizes are 32-bit signed and above zero; a refused allocation or resize
  answers nil and leaves the block as it was; SysFreeMem answers 0 when it
  released the block. }
function BorlndmmGetMem(Tamanho: Longint): Pointer; register;
  external ArquivoBorlndmm name '@Borlndmm@SysGetMem$qqri';
function BorlndmmFreeMem(Bloco: Pointer): Longint; register;
  external ArquivoBorlndmm name '@Borlndmm@SysFreeMem$qqrpv';
function BorlndmmReallocMem(Bloco: Pointer; Tamanho: Longint): Pointer; register;
  external ArquivoBorlndmm name '@Borlndmm@SysReallocMem$qqrpvi';
function BorlndmmAllocMem(Tamanho: Longint): Pointer; register;
  external ArquivoBorlndmm name '@Borlndmm@SysAllocMem$qqri';

{ The size borlndmm is asked for: Free Pascal's own manager hands out a block
  for 0 bytes too, so 0 asks for 1; a size borlndmm's 32-bit argument cannot
  carry answers False. }
function TamanhoBorlndmm(Tamanho: PtrUInt; out Pedido: Longint): Boolean;
begin
  Result := Tamanho <= PtrUInt(High(Longint));
  if not Result then
    Pedido := 0
  else if Tamanho = 0 then
    Pedido := 1
  else
    Pedido := Longint(Tamanho);
end;

{ A run-time error as Free Pascal's own manager raises one: through
  ErrorProc, which SysUtils turns into an exception; without SysUtils the
  program stops. }
procedure ErroExecucao(Codigo: Word);
begin
  if ErrorProc <> nil then
    ErrorProc(Codigo, get_caller_addr(get_frame), get_caller_frame(get_frame));
  RunError(Codigo);
end;

{ A refused allocation: nil where the program asked for it, else run-time
  error 203. }
function SemMemoria: Pointer;
begin
  if not ReturnNilIfGrowHeapFails then
    ErroExecucao(203);
  Result := nil;
end;

function ObterMemoria(Tamanho: PtrUInt): Pointer;
var
  Pedido: Longint;
begin
  if TamanhoBorlndmm(Tamanho, Pedido) then
    Result := BorlndmmGetMem(Pedido)
  else
    Result := nil;
  if Result = nil then
    Result := SemMemoria;
end;

function ObterMemoriaZerada(Tamanho: PtrUInt): Pointer;
var
  Pedido: Longint;
begin
  if TamanhoBorlndmm(Tamanho, Pedido) then
    Result := BorlndmmAllocMem(Pedido)
  else
    Result := nil;
  if Result = nil then
    Result := SemMemoria;
end;

{ Free Pascal's manager answers the size released; borlndmm does not say it,
  so the answer is 0, as with Free Pascal's cmem unit. }
function LiberarMemoria(Bloco: Pointer): PtrUInt;
begin
  Result := 0;
  if (Bloco <> nil) and (BorlndmmFreeMem(Bloco) <> 0) then
    ErroExecucao(204);
end;

{ borlndmm cannot check the size; as Free Pascal's own manager does, a size
  of 0 releases nothing. }
function LiberarMemoriaTamanho(Bloco: Pointer; Tamanho: PtrUInt): PtrUInt;
begin
  if Tamanho = 0 then
    Result := 0
  else
    Result := LiberarMemoria(Bloco);
end;

{ Size 0 releases the block and leaves nil; a nil block is a new allocation.
  A refused resize leaves Bloco as it was (Free Pascal's own manager would
  release it when ReturnNilIfGrowHeapFails is set). }
function RedimensionarMemoria(var Bloco: Pointer; Tamanho: PtrUInt): Pointer;
var
  Pedido: Longint;
  Novo: Pointer;
begin
  if Tamanho = 0 then
  begin
    LiberarMemoria(Bloco);
    Bloco := nil;
  end
  else if Bloco = nil then
    Bloco := ObterMemoria(Tamanho)
  else
  begin
    if TamanhoBorlndmm(Tamanho, Pedido) then
      Novo := BorlndmmReallocMem(Bloco, Pedido)
    else
      Novo := nil;
    if Novo = nil then
      Exit(SemMemoria);
    Bloco := Novo;
  end;
  Result := Bloco;
end;

{ borlndmm has no entry point that tells a block's size, and the header in
  front of its blocks is its own. MemSize answers 0, a size every block has:
  the run-time's SetLength of a string, which resizes only when MemSize is
  below the size it needs, then always resizes through borlndmm. A program
  that reads MemSize as a block's size gets nothing it could overrun. }
function TamanhoMemoria(Bloco: Pointer): PtrUInt;
begin
  Result := 0;
end;

{ borlndmm reports no heap status: every field is 0, as with cmem. }
function EstadoHeap: THeapStatus;
begin
  FillChar(Result, SizeOf(Result), 0);
end;

function EstadoHeapFPC: TFPCHeapStatus;
begin
  FillChar(Result, SizeOf(Result), 0);
end;

const
  GerenciadorBorlndmm: TMemoryManager = (
    NeedLock: False;
    GetMem: @ObterMemoria;
    FreeMem: @LiberarMemoria;
    FreeMemSize: @LiberarMemoriaTamanho;
    AllocMem: @ObterMemoriaZerada;
    ReAllocMem: @RedimensionarMemoria;
    MemSize: @TamanhoMemoria;
    InitThread: nil;
    DoneThread: nil;
    RelocateHeap: nil;
    GetHeapStatus: @EstadoHeap;
    GetFPCHeapStatus: @EstadoHeapFPC);

initialization
  if IsMemoryManagerSet then
  begin
    {$push}{$i-}
    Writeln(StdErr, 'QvConsultaMM: another memory manager is installed already; ',
      'list QvConsultaMM first in the uses clause and use no other memory manager');
    {$pop}
    RunError(204);
  end;
  SetMemoryManager(GerenciadorBorlndmm);
end.
