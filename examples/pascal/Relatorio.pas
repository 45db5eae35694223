program Relatorio;
{$mode delphiunicode}
uses
  QvConsultaMM,  // a Delphi program lists ShareMem here
  QvConsulta, SysUtils;
var
  Sql, Mensagem: string;
begin
  try
    DLLConsultaExecutivaGeral(Sql, '{"ConsiderarRevenda": 0, "EmpresaPadrao": 1, "RevendaPadrao": 1, ' +
      '"VendasInternas": true, "Separa_Val_Industrializacao": false, "nf_honda": false, ' +
      '"Nao_Subtrair_Franquia": false, "SomarPCC_Servicos": true, "VendaDireta": true, ' +
      '"OutrosServicos": false, "OutrosServicosDevolucao": false, "Transacoes": "21, 22", ' +
      '"BancoDados": "ORACLE", "DeducoesVeiculos": "SUM(FMV.VAL_CUSTO_CONTABIL)", ' +
      '"Periodo": "''2024-03-01'' and ''2024-03-31''"}');
    Writeln(Sql);
  except
    on E: Exception do
      if FalhaQvConsulta(E, Mensagem) then
      begin
        Writeln(ErrOutput, 'QvConsulta: ', Mensagem);
        ExitCode := 1;
      end
      else
        raise;
  end;
end.
